/*
 * Holds two fixed tables, one of currency codes with their symbols and one of time zones with the
 * currency used there, and answers lookups from them. The tables are turned into Qt containers on
 * first use and kept for the rest of the process, so later calls only read shared data. A zone
 * leads to a code, and a code leads to a symbol or a name. Names are not in the tables: they come
 * from ICU in the asked language, then in English, and at last the code stands for itself.
 */
#include "app/core/money/currency.h"

#include <unicode/ucurr.h>

namespace app {

namespace {

// One row of the choice list. The code is plain ASCII, while the symbol may hold characters beyond
// it and is read as UTF-8.
struct SymbolTableRow {
  const char* code;
  // Null by default, so a row such as {"EGP"} names a currency without a symbol. That differs from
  // an empty symbol, which would be shown as empty text.
  const char* symbol = nullptr;
};

// One time zone and the code of its currency. The zone is the key, so many rows may share a code,
// as the five GBP rows do.
struct ZoneTableRow {
  const char* zone;
  const char* code;
};

// Code and symbol; a code without a symbol shows as itself. This order is the order of the choice list.
constexpr SymbolTableRow kSymbolTableRows[] = {
    {"GBP", "£"}, {"EUR", "€"}, {"USD", "$"}, {"EGP"}, {"AED"}, {"SAR"}, {"QAR"}, {"MAD"}, {"TRY", "₺"},
    {"CHF"}, {"PLN", "zł"}, {"CZK", "Kč"}, {"SEK", "kr"}, {"NOK", "kr"}, {"DKK", "kr"}, {"RON", "lei"},
    {"BGN", "лв"}, {"HUF", "Ft"}, {"UAH", "₴"}, {"INR", "₹"}, {"PKR"}, {"BDT", "৳"}, {"LKR"}, {"PHP", "₱"},
    {"MYR", "RM"}, {"SGD", "S$"}, {"THB", "฿"}, {"HKD", "HK$"}, {"CNY", "¥"}, {"AUD", "A$"}, {"NZD", "NZ$"},
    {"CAD", "C$"}, {"MXN", "MX$"}, {"BRL", "R$"}, {"ARS"}, {"COP"}, {"PEN", "S/"}, {"ZAR", "R"}, {"NGN", "₦"},
    {"KES", "KSh"}, {"GHS", "₵"}, {"TND"}, {"DZD"}, {"ILS", "₪"}, {"AFN"}, {"ALL"}, {"AMD"}, {"AOA"}, {"AWG"},
    {"AZN"}, {"BAM"}, {"BBD"}, {"BHD"}, {"BIF"}, {"BMD"}, {"BND"}, {"BOB"}, {"BSD"}, {"BTN"}, {"BWP"},
    {"BYN"}, {"BZD"}, {"CDF"}, {"CLP"}, {"CRC"}, {"CUP"}, {"CVE"}, {"DJF"}, {"DOP"}, {"ERN"}, {"ETB"},
    {"FJD"}, {"FKP"}, {"GEL"}, {"GIP"}, {"GMD"}, {"GNF"}, {"GTQ"}, {"GYD"}, {"HNL"}, {"HTG"}, {"IDR"},
    {"IQD"}, {"IRR"}, {"ISK"}, {"JMD"}, {"JOD"}, {"JPY"}, {"KGS"}, {"KHR"}, {"KMF"}, {"KPW"}, {"KRW"},
    {"KWD"}, {"KYD"}, {"KZT"}, {"LAK"}, {"LBP"}, {"LRD"}, {"LSL"}, {"LYD"}, {"MDL"}, {"MGA"}, {"MKD"},
    {"MMK"}, {"MNT"}, {"MOP"}, {"MRU"}, {"MUR"}, {"MVR"}, {"MWK"}, {"MZN"}, {"NAD"}, {"NIO"}, {"NPR"},
    {"OMR"}, {"PAB"}, {"PGK"}, {"PYG"}, {"RSD"}, {"RUB"}, {"RWF"}, {"SBD"}, {"SCR"}, {"SDG"}, {"SHP"},
    {"SLE"}, {"SOS"}, {"SRD"}, {"SSP"}, {"STN"}, {"SYP"}, {"SZL"}, {"TJS"}, {"TMT"}, {"TOP"}, {"TTD"},
    {"TWD"}, {"TZS"}, {"UGX"}, {"UYU"}, {"UZS"}, {"VED"}, {"VES"}, {"VND"}, {"VUV"}, {"WST"}, {"XAF"},
    {"XCD"}, {"XCG"}, {"XOF"}, {"XPF"}, {"YER"}, {"ZMW"}, {"ZWG"},
};

// Grouped by currency code for the reader; lookups go through a hash, so the order has no effect.
// Names are matched exactly, so a renamed zone needs a row for each spelling, as with
// Asia/Calcutta and Asia/Kolkata or Europe/Kiev and Europe/Kyiv. Nothing ties this table to the
// one above: a code used here but missing there would show as itself and not be in the choice
// list. The reverse is normal: BGN, LSL and VES can be chosen, yet no zone leads to them, since
// Sofia gives EUR, Maseru ZAR and Caracas VED.
constexpr ZoneTableRow kZoneTableRows[] = {
    {"Asia/Dubai", "AED"},
    {"Asia/Kabul", "AFN"},
    {"Europe/Tirane", "ALL"},
    {"Asia/Yerevan", "AMD"},
    {"Africa/Luanda", "AOA"},
    {"America/Argentina/Buenos_Aires", "ARS"}, {"America/Argentina/Catamarca", "ARS"},
    {"America/Argentina/Cordoba", "ARS"}, {"America/Argentina/Jujuy", "ARS"},
    {"America/Argentina/La_Rioja", "ARS"}, {"America/Argentina/Mendoza", "ARS"},
    {"America/Argentina/Rio_Gallegos", "ARS"}, {"America/Argentina/Salta", "ARS"},
    {"America/Argentina/San_Juan", "ARS"}, {"America/Argentina/San_Luis", "ARS"},
    {"America/Argentina/Tucuman", "ARS"}, {"America/Argentina/Ushuaia", "ARS"},
    {"Antarctica/Macquarie", "AUD"}, {"Australia/Adelaide", "AUD"}, {"Australia/Brisbane", "AUD"},
    {"Australia/Broken_Hill", "AUD"}, {"Australia/Darwin", "AUD"}, {"Australia/Eucla", "AUD"},
    {"Australia/Hobart", "AUD"}, {"Australia/Lindeman", "AUD"}, {"Australia/Lord_Howe", "AUD"},
    {"Australia/Melbourne", "AUD"}, {"Australia/Perth", "AUD"}, {"Australia/Sydney", "AUD"},
    {"Indian/Christmas", "AUD"}, {"Indian/Cocos", "AUD"}, {"Pacific/Funafuti", "AUD"},
    {"Pacific/Kanton", "AUD"}, {"Pacific/Kiritimati", "AUD"}, {"Pacific/Nauru", "AUD"},
    {"Pacific/Norfolk", "AUD"}, {"Pacific/Tarawa", "AUD"},
    {"America/Aruba", "AWG"},
    {"Asia/Baku", "AZN"},
    {"Europe/Sarajevo", "BAM"},
    {"America/Barbados", "BBD"},
    {"Asia/Dhaka", "BDT"},
    {"Asia/Bahrain", "BHD"},
    {"Africa/Bujumbura", "BIF"},
    {"Atlantic/Bermuda", "BMD"},
    {"Asia/Brunei", "BND"},
    {"America/La_Paz", "BOB"},
    {"America/Araguaina", "BRL"}, {"America/Bahia", "BRL"}, {"America/Belem", "BRL"},
    {"America/Boa_Vista", "BRL"}, {"America/Campo_Grande", "BRL"}, {"America/Cuiaba", "BRL"},
    {"America/Eirunepe", "BRL"}, {"America/Fortaleza", "BRL"}, {"America/Maceio", "BRL"},
    {"America/Manaus", "BRL"}, {"America/Noronha", "BRL"}, {"America/Porto_Velho", "BRL"},
    {"America/Recife", "BRL"}, {"America/Rio_Branco", "BRL"}, {"America/Santarem", "BRL"},
    {"America/Sao_Paulo", "BRL"},
    {"America/Nassau", "BSD"},
    {"Asia/Thimphu", "BTN"},
    {"Africa/Gaborone", "BWP"},
    {"Europe/Minsk", "BYN"},
    {"America/Belize", "BZD"},
    {"America/Atikokan", "CAD"}, {"America/Blanc-Sablon", "CAD"}, {"America/Cambridge_Bay", "CAD"},
    {"America/Creston", "CAD"}, {"America/Dawson", "CAD"}, {"America/Dawson_Creek", "CAD"},
    {"America/Edmonton", "CAD"}, {"America/Fort_Nelson", "CAD"}, {"America/Glace_Bay", "CAD"},
    {"America/Goose_Bay", "CAD"}, {"America/Halifax", "CAD"}, {"America/Inuvik", "CAD"},
    {"America/Iqaluit", "CAD"}, {"America/Moncton", "CAD"}, {"America/Rankin_Inlet", "CAD"},
    {"America/Regina", "CAD"}, {"America/Resolute", "CAD"}, {"America/St_Johns", "CAD"},
    {"America/Swift_Current", "CAD"}, {"America/Toronto", "CAD"}, {"America/Vancouver", "CAD"},
    {"America/Whitehorse", "CAD"}, {"America/Winnipeg", "CAD"},
    {"Africa/Kinshasa", "CDF"}, {"Africa/Lubumbashi", "CDF"},
    {"Europe/Vaduz", "CHF"}, {"Europe/Zurich", "CHF"},
    {"America/Coyhaique", "CLP"}, {"America/Punta_Arenas", "CLP"}, {"America/Santiago", "CLP"},
    {"Pacific/Easter", "CLP"},
    {"Asia/Shanghai", "CNY"}, {"Asia/Urumqi", "CNY"},
    {"America/Bogota", "COP"},
    {"America/Costa_Rica", "CRC"},
    {"America/Havana", "CUP"},
    {"Atlantic/Cape_Verde", "CVE"},
    {"Europe/Prague", "CZK"},
    {"Africa/Djibouti", "DJF"},
    {"America/Danmarkshavn", "DKK"}, {"America/Nuuk", "DKK"}, {"America/Scoresbysund", "DKK"},
    {"America/Thule", "DKK"}, {"Atlantic/Faroe", "DKK"}, {"Europe/Copenhagen", "DKK"},
    {"America/Santo_Domingo", "DOP"},
    {"Africa/Algiers", "DZD"},
    {"Africa/Cairo", "EGP"},
    {"Africa/Asmara", "ERN"},
    {"Africa/Addis_Ababa", "ETB"},
    {"Africa/Ceuta", "EUR"}, {"America/Cayenne", "EUR"}, {"America/Guadeloupe", "EUR"},
    {"America/Marigot", "EUR"}, {"America/Martinique", "EUR"}, {"America/Miquelon", "EUR"},
    {"America/St_Barthelemy", "EUR"}, {"Asia/Famagusta", "EUR"}, {"Asia/Nicosia", "EUR"},
    {"Atlantic/Azores", "EUR"}, {"Atlantic/Canary", "EUR"}, {"Atlantic/Madeira", "EUR"},
    {"Europe/Amsterdam", "EUR"}, {"Europe/Andorra", "EUR"}, {"Europe/Athens", "EUR"}, {"Europe/Berlin", "EUR"},
    {"Europe/Bratislava", "EUR"}, {"Europe/Brussels", "EUR"}, {"Europe/Busingen", "EUR"},
    {"Europe/Dublin", "EUR"}, {"Europe/Helsinki", "EUR"}, {"Europe/Lisbon", "EUR"}, {"Europe/Ljubljana", "EUR"},
    {"Europe/Luxembourg", "EUR"}, {"Europe/Madrid", "EUR"}, {"Europe/Malta", "EUR"},
    {"Europe/Mariehamn", "EUR"}, {"Europe/Monaco", "EUR"}, {"Europe/Nicosia", "EUR"}, {"Europe/Paris", "EUR"},
    {"Europe/Podgorica", "EUR"}, {"Europe/Riga", "EUR"}, {"Europe/Rome", "EUR"}, {"Europe/San_Marino", "EUR"},
    {"Europe/Sofia", "EUR"}, {"Europe/Tallinn", "EUR"}, {"Europe/Vatican", "EUR"}, {"Europe/Vienna", "EUR"},
    {"Europe/Vilnius", "EUR"}, {"Europe/Zagreb", "EUR"}, {"Indian/Kerguelen", "EUR"}, {"Indian/Mayotte", "EUR"},
    {"Indian/Reunion", "EUR"},
    {"Pacific/Fiji", "FJD"},
    {"Atlantic/Stanley", "FKP"},
    {"Atlantic/South_Georgia", "GBP"}, {"Europe/Guernsey", "GBP"}, {"Europe/Isle_of_Man", "GBP"},
    {"Europe/Jersey", "GBP"}, {"Europe/London", "GBP"},
    {"Asia/Tbilisi", "GEL"},
    {"Africa/Accra", "GHS"},
    {"Europe/Gibraltar", "GIP"},
    {"Africa/Banjul", "GMD"},
    {"Africa/Conakry", "GNF"},
    {"America/Guatemala", "GTQ"},
    {"America/Guyana", "GYD"},
    {"Asia/Hong_Kong", "HKD"},
    {"America/Tegucigalpa", "HNL"},
    {"America/Port-au-Prince", "HTG"},
    {"Europe/Budapest", "HUF"},
    {"Asia/Jakarta", "IDR"}, {"Asia/Jayapura", "IDR"}, {"Asia/Makassar", "IDR"}, {"Asia/Pontianak", "IDR"},
    {"Asia/Gaza", "ILS"}, {"Asia/Hebron", "ILS"}, {"Asia/Jerusalem", "ILS"}, {"Asia/Tel_Aviv", "ILS"},
    {"Asia/Calcutta", "INR"}, {"Asia/Kolkata", "INR"},
    {"Asia/Baghdad", "IQD"},
    {"Asia/Tehran", "IRR"},
    {"Atlantic/Reykjavik", "ISK"},
    {"America/Jamaica", "JMD"},
    {"Asia/Amman", "JOD"},
    {"Asia/Tokyo", "JPY"},
    {"Africa/Nairobi", "KES"},
    {"Asia/Bishkek", "KGS"},
    {"Asia/Phnom_Penh", "KHR"},
    {"Indian/Comoro", "KMF"},
    {"Asia/Pyongyang", "KPW"},
    {"Asia/Seoul", "KRW"},
    {"Asia/Kuwait", "KWD"},
    {"America/Cayman", "KYD"},
    {"Asia/Almaty", "KZT"}, {"Asia/Aqtau", "KZT"}, {"Asia/Aqtobe", "KZT"}, {"Asia/Atyrau", "KZT"},
    {"Asia/Oral", "KZT"}, {"Asia/Qostanay", "KZT"}, {"Asia/Qyzylorda", "KZT"},
    {"Asia/Vientiane", "LAK"},
    {"Asia/Beirut", "LBP"},
    {"Asia/Colombo", "LKR"},
    {"Africa/Monrovia", "LRD"},
    {"Africa/Tripoli", "LYD"},
    {"Africa/Casablanca", "MAD"}, {"Africa/El_Aaiun", "MAD"},
    {"Europe/Chisinau", "MDL"},
    {"Indian/Antananarivo", "MGA"},
    {"Europe/Skopje", "MKD"},
    {"Asia/Yangon", "MMK"},
    {"Asia/Hovd", "MNT"}, {"Asia/Ulaanbaatar", "MNT"},
    {"Asia/Macau", "MOP"},
    {"Africa/Nouakchott", "MRU"},
    {"Indian/Mauritius", "MUR"},
    {"Indian/Maldives", "MVR"},
    {"Africa/Blantyre", "MWK"},
    {"America/Bahia_Banderas", "MXN"}, {"America/Cancun", "MXN"}, {"America/Chihuahua", "MXN"},
    {"America/Ciudad_Juarez", "MXN"}, {"America/Hermosillo", "MXN"}, {"America/Matamoros", "MXN"},
    {"America/Mazatlan", "MXN"}, {"America/Merida", "MXN"}, {"America/Mexico_City", "MXN"},
    {"America/Monterrey", "MXN"}, {"America/Ojinaga", "MXN"}, {"America/Tijuana", "MXN"},
    {"Asia/Kuala_Lumpur", "MYR"}, {"Asia/Kuching", "MYR"},
    {"Africa/Maputo", "MZN"},
    {"Africa/Windhoek", "NAD"},
    {"Africa/Lagos", "NGN"},
    {"America/Managua", "NIO"},
    {"Arctic/Longyearbyen", "NOK"}, {"Europe/Oslo", "NOK"},
    {"Asia/Kathmandu", "NPR"},
    {"Pacific/Auckland", "NZD"}, {"Pacific/Chatham", "NZD"}, {"Pacific/Fakaofo", "NZD"},
    {"Pacific/Niue", "NZD"}, {"Pacific/Pitcairn", "NZD"}, {"Pacific/Rarotonga", "NZD"},
    {"Asia/Muscat", "OMR"},
    {"America/Lima", "PEN"},
    {"Pacific/Bougainville", "PGK"}, {"Pacific/Port_Moresby", "PGK"},
    {"Asia/Manila", "PHP"},
    {"Asia/Karachi", "PKR"},
    {"Europe/Warsaw", "PLN"},
    {"America/Asuncion", "PYG"},
    {"Asia/Qatar", "QAR"},
    {"Europe/Bucharest", "RON"},
    {"Europe/Belgrade", "RSD"},
    {"Asia/Anadyr", "RUB"}, {"Asia/Barnaul", "RUB"}, {"Asia/Chita", "RUB"}, {"Asia/Irkutsk", "RUB"},
    {"Asia/Kamchatka", "RUB"}, {"Asia/Khandyga", "RUB"}, {"Asia/Krasnoyarsk", "RUB"}, {"Asia/Magadan", "RUB"},
    {"Asia/Novokuznetsk", "RUB"}, {"Asia/Novosibirsk", "RUB"}, {"Asia/Omsk", "RUB"}, {"Asia/Sakhalin", "RUB"},
    {"Asia/Srednekolymsk", "RUB"}, {"Asia/Tomsk", "RUB"}, {"Asia/Ust-Nera", "RUB"}, {"Asia/Vladivostok", "RUB"},
    {"Asia/Yakutsk", "RUB"}, {"Asia/Yekaterinburg", "RUB"}, {"Europe/Astrakhan", "RUB"},
    {"Europe/Kaliningrad", "RUB"}, {"Europe/Kirov", "RUB"}, {"Europe/Moscow", "RUB"}, {"Europe/Samara", "RUB"},
    {"Europe/Saratov", "RUB"}, {"Europe/Ulyanovsk", "RUB"}, {"Europe/Volgograd", "RUB"},
    {"Africa/Kigali", "RWF"},
    {"Asia/Riyadh", "SAR"},
    {"Pacific/Guadalcanal", "SBD"},
    {"Indian/Mahe", "SCR"},
    {"Africa/Khartoum", "SDG"},
    {"Europe/Stockholm", "SEK"},
    {"Asia/Singapore", "SGD"},
    {"Atlantic/St_Helena", "SHP"},
    {"Africa/Freetown", "SLE"},
    {"Africa/Mogadishu", "SOS"},
    {"America/Paramaribo", "SRD"},
    {"Africa/Juba", "SSP"},
    {"Africa/Sao_Tome", "STN"},
    {"Asia/Damascus", "SYP"},
    {"Africa/Mbabane", "SZL"},
    {"Asia/Bangkok", "THB"},
    {"Asia/Dushanbe", "TJS"},
    {"Asia/Ashgabat", "TMT"},
    {"Africa/Tunis", "TND"},
    {"Pacific/Tongatapu", "TOP"},
    {"Europe/Istanbul", "TRY"},
    {"America/Port_of_Spain", "TTD"},
    {"Asia/Taipei", "TWD"},
    {"Africa/Dar_es_Salaam", "TZS"},
    {"Europe/Kiev", "UAH"}, {"Europe/Kyiv", "UAH"}, {"Europe/Simferopol", "UAH"},
    {"Africa/Kampala", "UGX"},
    {"America/Adak", "USD"}, {"America/Anchorage", "USD"}, {"America/Boise", "USD"}, {"America/Chicago", "USD"},
    {"America/Denver", "USD"}, {"America/Detroit", "USD"}, {"America/El_Salvador", "USD"},
    {"America/Grand_Turk", "USD"}, {"America/Guayaquil", "USD"}, {"America/Indiana/Indianapolis", "USD"},
    {"America/Indiana/Knox", "USD"}, {"America/Indiana/Marengo", "USD"}, {"America/Indiana/Petersburg", "USD"},
    {"America/Indiana/Tell_City", "USD"}, {"America/Indiana/Vevay", "USD"},
    {"America/Indiana/Vincennes", "USD"}, {"America/Indiana/Winamac", "USD"}, {"America/Juneau", "USD"},
    {"America/Kentucky/Louisville", "USD"}, {"America/Kentucky/Monticello", "USD"},
    {"America/Kralendijk", "USD"}, {"America/Los_Angeles", "USD"}, {"America/Menominee", "USD"},
    {"America/Metlakatla", "USD"}, {"America/New_York", "USD"}, {"America/Nome", "USD"},
    {"America/North_Dakota/Beulah", "USD"}, {"America/North_Dakota/Center", "USD"},
    {"America/North_Dakota/New_Salem", "USD"}, {"America/Panama", "USD"}, {"America/Phoenix", "USD"},
    {"America/Puerto_Rico", "USD"}, {"America/Sitka", "USD"}, {"America/St_Thomas", "USD"},
    {"America/Tortola", "USD"}, {"America/Yakutat", "USD"}, {"Asia/Dili", "USD"}, {"Indian/Chagos", "USD"},
    {"Pacific/Chuuk", "USD"}, {"Pacific/Galapagos", "USD"}, {"Pacific/Guam", "USD"},
    {"Pacific/Honolulu", "USD"}, {"Pacific/Kosrae", "USD"}, {"Pacific/Kwajalein", "USD"},
    {"Pacific/Majuro", "USD"}, {"Pacific/Midway", "USD"}, {"Pacific/Pago_Pago", "USD"},
    {"Pacific/Palau", "USD"}, {"Pacific/Pohnpei", "USD"}, {"Pacific/Saipan", "USD"}, {"Pacific/Wake", "USD"},
    {"America/Montevideo", "UYU"},
    {"Asia/Samarkand", "UZS"}, {"Asia/Tashkent", "UZS"},
    {"America/Caracas", "VED"},
    {"Asia/Ho_Chi_Minh", "VND"},
    {"Pacific/Efate", "VUV"},
    {"Pacific/Apia", "WST"},
    {"Africa/Bangui", "XAF"}, {"Africa/Brazzaville", "XAF"}, {"Africa/Douala", "XAF"},
    {"Africa/Libreville", "XAF"}, {"Africa/Malabo", "XAF"}, {"Africa/Ndjamena", "XAF"},
    {"America/Anguilla", "XCD"}, {"America/Antigua", "XCD"}, {"America/Dominica", "XCD"},
    {"America/Grenada", "XCD"}, {"America/Montserrat", "XCD"}, {"America/St_Kitts", "XCD"},
    {"America/St_Lucia", "XCD"}, {"America/St_Vincent", "XCD"},
    {"America/Curacao", "XCG"}, {"America/Lower_Princes", "XCG"},
    {"Africa/Abidjan", "XOF"}, {"Africa/Bamako", "XOF"}, {"Africa/Bissau", "XOF"}, {"Africa/Dakar", "XOF"},
    {"Africa/Lome", "XOF"}, {"Africa/Niamey", "XOF"}, {"Africa/Ouagadougou", "XOF"},
    {"Africa/Porto-Novo", "XOF"},
    {"Pacific/Gambier", "XPF"}, {"Pacific/Marquesas", "XPF"}, {"Pacific/Noumea", "XPF"},
    {"Pacific/Tahiti", "XPF"}, {"Pacific/Wallis", "XPF"},
    {"Asia/Aden", "YER"},
    {"Africa/Johannesburg", "ZAR"}, {"Africa/Maseru", "ZAR"},
    {"Africa/Lusaka", "ZMW"},
    {"Africa/Harare", "ZWG"},
};

}  // namespace

// Builds the list of choices from the codes alone, in table order, so GBP, EUR and USD come first
// and moving a row moves the choice. Symbols are looked up separately by currencySymbol(). The
// reference stays valid while the process runs.
const QList<Currency>& kCurrencies() {
  // A function-local static is built once, at the first call, even when several threads arrive
  // together. It also avoids depending on the order in which static objects of different source
  // files are set up.
  static const QList<Currency> list = [] {
    QList<Currency> out;
    out.reserve(std::size(kSymbolTableRows));
    for (const SymbolTableRow& row : kSymbolTableRows) out.append(Currency{QString::fromLatin1(row.code)});
    return out;
  }();
  return list;
}

// Answers with the symbol where there is one and otherwise with the code it was given: GBP gives
// £, EGP gives EGP, and an unknown XYZ gives XYZ. The match is case-sensitive, so gbp comes back
// as gbp. A symbol does not identify a currency, since SEK, NOK and DKK share kr.
QString currencySymbol(const QString& code) {
  static const QHash<QString, QString> symbols = [] {
    QHash<QString, QString> out;
    for (const SymbolTableRow& row : kSymbolTableRows) {
      // Rows without a symbol must stay out of the hash. An entry with a null symbol would be
      // found and shown as empty text, and the fallback to the code below would not apply. The
      // symbol is decoded as UTF-8, since Latin-1 has no ₺ or ł and would turn their bytes into
      // wrong letters.
      if (row.symbol) out.insert(QString::fromLatin1(row.code), QString::fromUtf8(row.symbol));
    }
    return out;
  }();
  return symbols.value(code, code);
}

// Hands out the whole table by const reference, so callers share one copy. currencyForZone() reads
// the same object, so both give the same answers.
const QHash<QString, QString>& currencyZoneTable() {
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> out;
    out.reserve(std::size(kZoneTableRows));
    // insert replaces an earlier value, so if a zone were listed twice the later row would win
    // without a warning.
    for (const ZoneTableRow& row : kZoneTableRows) out.insert(QString::fromLatin1(row.zone), QString::fromLatin1(row.code));
    return out;
  }();
  return table;
}

// Europe/London gives GBP. A zone without a row, such as UTC, gives none rather than a guess, so
// the caller has to choose the default. Aliases are not resolved: US/Eastern finds nothing
// although America/New_York gives USD.
std::optional<QString> currencyForZone(const QString& zone) {
  const auto& table = currencyZoneTable();
  const auto it = table.constFind(zone);
  if (it == table.constEnd()) return std::nullopt;
  return *it;
}

namespace {

// ICU's own name of the currency in that language; none when ICU only has the root's (the code).
std::optional<QString> icuCurrencyName(const QString& code, const QString& language) {
  // A currency code has three letters, so other text, such as an empty string or EURO, is turned
  // away before ICU sees it.
  if (code.size() != 3) return std::nullopt;
  // Upper-cased because ISO codes are written so, which lets eur find the euro. The string must
  // stay a named variable: ICU gets a bare pointer to its zero-terminated text, and when it has no
  // entry it may return that same pointer as the name, which is read again further down.
  const std::u16string iso = code.toUpper().toStdU16String();
  // ICU functions do nothing when handed a status that already holds a failure, so it must start
  // as success.
  UErrorCode status = U_ZERO_ERROR;
  UBool choice = false;
  int32_t length = 0;
  // The Latin-1 copy of the language tag is a temporary that lives until the end of this
  // statement, long enough for the call. UCURR_LONG_NAME asks for the written-out name, such as US
  // Dollar, not the symbol.
  const UChar* name = ucurr_getName(iso.c_str(), language.toLatin1().constData(), UCURR_LONG_NAME, &choice, &length, &status);
  // The default warning counts as success for U_FAILURE, so it is tested by itself: it means the
  // text came from the root data and not from the asked language. The milder fallback warning is
  // accepted, so de_AT may be answered from de.
  if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || !name || length <= 0) return std::nullopt;
  // Copies exactly length units, so the result no longer depends on ICU's memory or on iso.
  const QString out = QString::fromUtf16(name, length);
  // ICU gives the code back when it knows no name. The comparison ignores case because iso was
  // upper-cased while code keeps the caller's spelling, so eur and EUR count as the same.
  if (out.compare(code, Qt::CaseInsensitive) == 0) return std::nullopt;
  return out;
}

}  // namespace

// Tries the asked language, then English, then the code, so the result is empty only when the code
// itself is. An unknown or malformed code passes both tries without a name and comes back as it
// was given: EURO stays EURO.
QString currencyName(const QString& code, const QString& language) {
  if (auto name = icuCurrencyName(code, language)) return *name;
  // Reached when ICU has no name in the asked language. With English asked for in the first place,
  // this repeats the same lookup and ends the same way.
  if (auto english = icuCurrencyName(code, QStringLiteral("en"))) return *english;
  return code;
}

}  // namespace app
