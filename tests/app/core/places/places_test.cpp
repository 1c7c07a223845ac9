// Pasted addresses, coordinates and map links; short addresses; links into the maps apps; place refs.
#include "app/core/places/address_input.h"
#include "app/core/places/geo.h"
#include "app/core/places/maps_links.h"
#include "app/core/places/place_ref.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace app;

namespace {

// A bare place whose address and position can each be left out, to exercise the fallbacks in the
// link builders.
struct Place : MapsPlace {
  QString n;
  std::optional<QString> a;
  std::optional<double> lat, lng;
  Place(QString name, std::optional<QString> address, std::optional<double> la = {}, std::optional<double> ln = {})
      : n(std::move(name)), a(std::move(address)), lat(la), lng(ln) {}
  QString name() const override { return n; }
  std::optional<QString> address() const override { return a; }
  std::optional<double> addressLat() const override { return lat; }
  std::optional<double> addressLng() const override { return lng; }
};

TEST(AddressInput, WordsCoordinatesAndLinks) {
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  // Numbers alone are not enough to be coordinates: 91 is beyond the latitude range, 181 beyond
  // the longitude range, and 0, 0 is treated as words although it is in range. In the degree form
  // the letters decide which value is which, so longitude may come first, but one half alone stays
  // words. Example: 51°30′26″ is 51 + 30/60 + 26/3600 = 51.5072.
  struct Case {
    const char* text;
    AddressInputKind kind;
    double lat, lng;  // NaN: no position
  } cases[] = {
      {"51.5074, -0.1278", AddressInputKind::coordinates, 51.5074, -0.1278},
      {"51.5074 -0.1278", AddressInputKind::coordinates, 51.5074, -0.1278},
      {"@51.5074,-0.1278", AddressInputKind::coordinates, 51.5074, -0.1278},
      {"  -33.86,151.2  ", AddressInputKind::coordinates, -33.86, 151.2},
      {"0, 0", AddressInputKind::words, none, none},
      {"91, 10", AddressInputKind::words, none, none},
      {"10, 181", AddressInputKind::words, none, none},
      {"12 Baker Street, London", AddressInputKind::words, none, none},
      {"", AddressInputKind::words, none, none},
      {"51°30′26″N 0°7′39″W", AddressInputKind::coordinates, 51.5072, -0.1275},
      {"51º 30' 26\" n, 0º 7' 39\" w", AddressInputKind::coordinates, 51.5072, -0.1275},
      {"0°7′39″W 51°30′26″N", AddressInputKind::coordinates, 51.5072, -0.1275},
      {"51°30′26″N", AddressInputKind::words, none, none},
      {"https://maps.example.com/?q=48.85,2.35", AddressInputKind::link, 48.85, 2.35},
      {"https://maps.app.goo.gl/AbCdEf", AddressInputKind::link, none, none},
  };
  for (const auto& c : cases) {
    const ParsedAddress p = AddressInput::parse(c.text);
    EXPECT_EQ(p.kind, c.kind) << c.text;
    // NaN never equals itself, so the marker for no position has to be tested with isnan. In that
    // case neither half may be set.
    if (std::isnan(c.lat)) {
      EXPECT_FALSE(p.lat || p.lng) << c.text;
    } else {
      ASSERT_TRUE(p.lat && p.lng) << c.text;
      // The tolerance covers the degree cases, whose expected values are rounded to four decimals.
      EXPECT_NEAR(*p.lat, c.lat, 5e-5) << c.text;
      EXPECT_NEAR(*p.lng, c.lng, 5e-5) << c.text;
    }
    EXPECT_EQ(p.link.has_value(), c.kind == AddressInputKind::link) << c.text;
  }
}

TEST(AddressInput, PositionsAndNamesInMapLinks) {
  // This link carries two positions: the map centre after the @ and the pinned place after !3d and
  // !4d. The pinned one must win.
  const auto markers = AddressInput::coordinatesInUrl(
      "https://www.google.com/maps/place/Big+Ben/@51.5,-0.12,17z/data=!3d51.5007!4d-0.1246");
  ASSERT_TRUE(markers);
  EXPECT_EQ(*markers, (LatLng{51.5007, -0.1246}));
  EXPECT_EQ(AddressInput::coordinatesInUrl("https://maps.google.com/?q=48.85,2.35"), (LatLng{48.85, 2.35}));
  // The comma and space arrive percent-encoded, so the query has to be decoded before it is split
  // into numbers.
  EXPECT_EQ(AddressInput::coordinatesInUrl("https://maps.google.com/?q=48.85%2C%202.35"), (LatLng{48.85, 2.35}));
  EXPECT_EQ(AddressInput::coordinatesInUrl("https://maps.google.com/?q=Eiffel+Tower"), std::nullopt);
  // An implausible pinned pair gives way to the map centre.
  EXPECT_EQ(AddressInput::coordinatesInUrl("https://x/maps/@40.1,3.2,15z?data=!3d0.0!4d0.0"), (LatLng{40.1, 3.2}));
  EXPECT_EQ(AddressInput::coordinatesInUrl("https://x/%zz"), std::nullopt);

  // In a name a plus stands for a space and valid escapes are decoded, so 100%25+Pure becomes 100%
  // Pure. When an escape is broken or the bytes are not UTF-8, the escapes stay as written but
  // each plus still turns into a space. A position directly after /place/ is not a name.
  const struct {
    const char* link;
    std::optional<QString> name;
  } places[] = {
      {"https://www.google.com/maps/place/Eiffel+Tower/@48.85,2.29", QString("Eiffel Tower")},
      {"https://www.google.com/maps/place/Caf%C3%A9+de+Flore?x=1", QString::fromUtf8("Café de Flore")},
      {"https://www.google.com/maps/place/100%25+Pure+Cafe", QString("100% Pure Cafe")},
      // A malformed escape keeps the name as it stands rather than reading other characters into it.
      {"https://www.google.com/maps/place/100%+Pure+Cafe", QString("100% Pure Cafe")},
      {"https://www.google.com/maps/place/Caf%E9+Rouge", QString("Caf%E9 Rouge")},  // not UTF-8
      {"https://www.google.com/maps/place/Bar+%2", QString("Bar %2")},
      {"https://www.google.com/maps/place/@48.85,2.29", std::nullopt},
      {"https://www.google.com/maps/search/x", std::nullopt},
  };
  for (const auto& p : places) EXPECT_EQ(AddressInput::placeNameInUrl(p.link), p.name) << p.link;

  EXPECT_TRUE(AddressInput::isShortLink("https://maps.app.goo.gl/xyz"));
  EXPECT_TRUE(AddressInput::isShortLink("https://goo.gl/maps/xyz"));
  EXPECT_TRUE(AddressInput::isShortLink("https://maps.apple/p/abc"));
  EXPECT_FALSE(AddressInput::isShortLink("https://www.google.com/maps/place/x"));

  // The target ends at the next ampersand, so gl=GB is left out, while %3F and %3D inside it are
  // decoded to ? and =. Other hosts give nothing, even with a continue parameter.
  EXPECT_EQ(AddressInput::unwrapConsent("https://consent.google.com/ml?continue=https://www.google.com/maps/place/X%3Fa%3D1&gl=GB"),
            QString("https://www.google.com/maps/place/X?a=1"));
  EXPECT_EQ(AddressInput::unwrapConsent("https://consent.google.com/ml?gl=GB"), std::nullopt);
  EXPECT_EQ(AddressInput::unwrapConsent("https://evil.example/ml?continue=https://x"), std::nullopt);
}

TEST(ShortenAddress, CutBeforeALateCommaElseWithAnEllipsis) {
  const QString late = QString(60, 'a') + ", " + QString(38, 'b');   // 100 characters, comma at 60
  const QString early = QString(20, 'a') + ", " + QString(78, 'b');  // comma at 20
  ASSERT_EQ(late.size(), 100);
  EXPECT_EQ(shortenAddress(late), QString(60, 'a'));
  // A comma at 20 would throw away too much, so the text is cut at 90 characters and marked with
  // an ellipsis instead.
  EXPECT_EQ(shortenAddress(early), early.left(90) + QChar(0x2026));
  EXPECT_EQ(shortenAddress("  short  "), QString("short"));
  // 95 characters in all. The first 90 end in a space, which is dropped before the ellipsis,
  // leaving the 89 letters.
  EXPECT_EQ(shortenAddress(QString(89, 'x') + "  yyyy"), QString(89, 'x') + QChar(0x2026));
}

TEST(MapsLinks, PinnedPositionsElseTheAddressText) {
  const Place pinned("Flat 1 & 2", QString("1 Main St"), 51.5, -0.12);
  const Place offMap("Flat 3", QString(" 2 Rue d'Or "), 200, 10);  // not drawable: use the address
  const Place bare("Shed (back)", std::nullopt);
  // Compared fully encoded, so that a raw comma and %2C count as different.
  const auto text = [](const QUrl& u) { return u.toString(QUrl::FullyEncoded); };
  EXPECT_EQ(text(MapsLinks::google(pinned)), "https://www.google.com/maps/search/?api=1&query=51.5%2C-0.12");
  // The ampersand in the name must become %26, or it would start a new parameter and cut the name
  // short.
  EXPECT_EQ(text(MapsLinks::apple(pinned)), "https://maps.apple.com/?q=Flat%201%20%26%202&ll=51.5,-0.12");
  EXPECT_EQ(text(MapsLinks::waze(pinned)), "https://waze.com/ul?ll=51.5%2C-0.12&navigate=yes");
  // A latitude of 200 cannot be drawn, so the trimmed address is searched for instead.
  EXPECT_EQ(text(MapsLinks::google(offMap)), "https://www.google.com/maps/search/?api=1&query=2%20Rue%20d'Or");
  EXPECT_EQ(text(MapsLinks::apple(offMap)), "https://maps.apple.com/?q=2%20Rue%20d'Or");
  // With neither position nor address, the name is the last resort.
  EXPECT_EQ(text(MapsLinks::waze(bare)), "https://waze.com/ul?q=Shed%20(back)&navigate=yes");
  EXPECT_EQ(MapsLinks::copyText(pinned), "1 Main St");
  // Text to copy is the trimmed address first, then the position, then the name. An address of
  // blanks counts as none, and whole numbers print without decimals, so 2 stays 2.
  EXPECT_EQ(MapsLinks::copyText(Place("P", QString("  "), 1.25, 2)), "1.25,2");
  EXPECT_EQ(MapsLinks::copyText(offMap), "2 Rue d'Or");
  EXPECT_EQ(MapsLinks::copyText(bare), "Shed (back)");
}

TEST(Geo, DrawableCoordinatesAndTheMapsNotes) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    // Both limits are inclusive: 90 and 180 pass while 90.0001 fails. NaN, infinity or a missing
    // half also rules the pair out.
    std::optional<double> lat, lng;
    bool drawable;
  } cases[] = {
      {51.5, -0.1, true}, {90, 180, true}, {-90, -180, true}, {90.0001, 0, false}, {0, 180.5, false},
      {nan, 0, false},    {0, inf, false}, {std::nullopt, 1, false}, {1, std::nullopt, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDrawableCoordinate(c.lat, c.lng), c.drawable);
  // The arguments go in as latitude, longitude, zoom, but the text puts zoom first.
  EXPECT_STREQ(nonFiniteCameraError(nan, 1.5, 12).what(), "zoom=12 lat=NaN lng=1.5");
}

TEST(PlaceRefs, EqualByKindAndId) {
  // Same id, different kind: the two must stay distinct, or a flat and a building sharing an id
  // would be mixed up.
  const PlaceRef flat = FlatPlace{"x"};
  const PlaceRef building = BuildingPlace{"x"};
  EXPECT_NE(flat, building);
  EXPECT_EQ(flat, PlaceRef(FlatPlace{"x"}));
  EXPECT_EQ(flat.toString(), "FlatPlace(x)");
  EXPECT_EQ(building.toString(), "BuildingPlace(x)");
  // Three entries go in and two remain, because the second flat equals the first. This needs the
  // hash to agree with equality, so change both together.
  const QSet<PlaceRef> set{flat, building, PlaceRef(FlatPlace{"x"})};
  EXPECT_EQ(set.size(), 2);
  EXPECT_TRUE(set.contains(BuildingPlace{"x"}));
}

}  // namespace
