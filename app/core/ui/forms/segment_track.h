#pragma once
// The two segmented controls that pick one value out of a few: the rounded track of tabs and
// filters (with a compact form for seven narrow segments) and the glass segmented control of
// sheets. They hold no selection: the caller passes the current value and rebuilds them when a tap
// reports another. A tap on a different segment ticks.

#include "app/core/ui/glyphs/lumo_icon.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

class PressFeedback;
class SelectionFade;

// One segment of either control, by position.
struct SegmentItem {
  QString label;
  QString key;
  int count = 0;                     // a badge beside the label when above 0
  std::optional<LumoGlyph> glyph{};  // before the label (glass segmented control only)
};

// What both controls share: a row of segments (equal while their labels fit), each a pill press target whose face eases
// between its two looks, and the tap rule.
class SegmentRow : public QWidget {
  Q_OBJECT
 public:
  [[nodiscard]] PressFeedback* segment(int index) const { return segments_.at(size_t(index)); }
  [[nodiscard]] int selected() const { return selected_; }
  // The caller's new value: the segments ease to it.
  void setSelected(int selected);
  // The one scale the labels are drawn at, on one line: full size while every label fits, else as
  // far down as the row needs with each segment sized by its label, but never below the type
  // scale's smallest size; only where even that does not fit a label of words takes a second line.
  [[nodiscard]] double sharedScale() const;
  [[nodiscard]] static double sharedScaleOf(const QWidget* face);
  // The size the labels are drawn at.
  [[nodiscard]] double labelSize() const { return labelSize_ * sharedScale(); }
  // Where the content of the segment at `index` is drawn, in the row's coordinates.
  [[nodiscard]] QRectF contentBox(int index) const;

 protected:
  SegmentRow(int selected, int spacing, double labelSize, QWidget* parent);
  // Adds the segment at the next position; without `onTap` it ignores taps. `ownScale` tells how far
  // its content must shrink to fit, `natural` the width of its content at full size and `pad` the
  // room its face keeps beside the content.
  void addSegment(QWidget* face, SelectionFade* fade, const SegmentItem& item, double radius,
                  const std::function<void(int)>& onTap, std::function<double()> ownScale,
                  std::function<double()> natural, double pad, std::function<QRectF()> contentBox);
  void resizeEvent(QResizeEvent* e) override;

 private:
  std::vector<std::function<QRectF()>> boxes_;
  std::vector<QWidget*> faces_;
  std::vector<std::function<double()>> scales_;
  std::vector<std::function<double()>> naturals_;
  std::vector<double> pads_;
  bool byLabel_ = false;  // sized by what each label needs, not shared equally
  double byLabelScale_ = 1;
  double labelSize_;
  int selected_;
  std::vector<PressFeedback*> segments_;
  std::vector<SelectionFade*> fades_;
};

class SegmentTrack : public SegmentRow {
  Q_OBJECT
 public:
  SegmentTrack(std::vector<SegmentItem> items, int selected, std::function<void(int)> onTap, bool compact = false,
               QWidget* parent = nullptr);
  [[nodiscard]] bool compact() const { return compact_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool compact_;
};

// Builds a track over `values`: each segment's label, key and count from the caller's routines; a
// tap on another value ticks, every tap calls `onChanged` with its value.
template <typename T>
SegmentTrack* makeSegmentTrack(const std::vector<T>& values, const T& selected, std::function<QString(const T&)> labelOf,
                               std::function<QString(const T&)> keyOf, std::function<void(const T&)> onChanged,
                               std::function<std::optional<int>(const T&)> countOf = {}, bool compact = false) {
  std::vector<SegmentItem> items;
  int at = -1;
  for (size_t i = 0; i < values.size(); ++i) {
    items.push_back({labelOf(values[i]), keyOf(values[i]), countOf ? countOf(values[i]).value_or(0) : 0, {}});
    if (values[i] == selected) at = int(i);
  }
  return new SegmentTrack(std::move(items), at, [values, onChanged](int i) { onChanged(values[size_t(i)]); }, compact);
}

class GlassSegmented : public SegmentRow {
  Q_OBJECT
 public:
  // Without `onTap` the segments show the selection and ignore taps.
  GlassSegmented(std::vector<SegmentItem> items, int selected, std::function<void(int)> onTap,
                 QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

template <typename T>
GlassSegmented* makeGlassSegmented(const std::vector<T>& values, const QStringList& labels, const T& selected,
                                   std::function<QString(const T&)> keyOf, std::function<void(const T&)> onChanged,
                                   const std::vector<LumoGlyph>& glyphs = {}) {
  std::vector<SegmentItem> items;
  int at = -1;
  for (size_t i = 0; i < values.size(); ++i) {
    SegmentItem item{labels.value(int(i)), keyOf(values[i]), 0, {}};
    if (i < glyphs.size()) item.glyph = glyphs[i];
    items.push_back(item);
    if (values[i] == selected) at = int(i);
  }
  std::function<void(int)> tap;
  if (onChanged) tap = [values, onChanged](int i) { onChanged(values[size_t(i)]); };
  return new GlassSegmented(std::move(items), at, std::move(tap));
}

}  // namespace app
