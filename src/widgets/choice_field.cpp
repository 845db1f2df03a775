#include "widgets/choice_field.h"

#include <string>

#include "text/text_ops.h"

namespace qlz {

FieldResult ChoiceField(Ui& ui, std::uint8_t& value, const ChoiceFieldOptions& options) {
  const int row = options.Row;
  const int col = options.Col;
  const int width = options.Width;
  const std::uint8_t min = options.Min;
  const std::uint8_t max = options.Max;
  const std::span<const std::string_view> choices = options.Choices;
  const int item_size = options.ItemSize;
  const LeaveDirections& leave = options.Leave;
  if (value < min || value > max) value = min;
  KeyCode key = 0;
  int current = value;
  const int lo = min;
  const int hi = max;

  // Choice text v - min, cut to the table's text size; a range wider than the table shows
  // its missing choices as blanks.
  auto text_of = [&](int v) -> std::string_view {
    const auto index = static_cast<std::size_t>(v - lo);
    if (index >= choices.size()) return {};
    const std::size_t cap = item_size > 1 ? static_cast<std::size_t>(item_size - 1) : 0;
    return choices[index].substr(0, cap);
  };
  auto next = [&](int v) { return v >= hi ? lo : v + 1; };

  ui.screen.PaintRect(row, col, 1, width, options.EditAttr);
  for (;;) {
    std::string shown(text_of(current));
    if (width > 0) shown.resize(std::max(shown.size(), static_cast<std::size_t>(width)), ' ');
    ui.screen.WriteChars(row, col, shown);
    ui.screen.SetCursor(row, col);
    key = ui.screen.ReadKey();
    const std::uint8_t ch = KeyChar(key);
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
      const std::uint8_t letter = UpCase(ch);
      const int start = current;
      int v = next(current);
      for (; v != start; v = next(v)) {
        const std::string_view t = text_of(v);
        if (!t.empty() && UpCase(static_cast<std::uint8_t>(t[0])) == letter) break;
      }
      current = v;
      continue;
    }
    if (key == keys::Space) {
      current = next(current);
      continue;
    }
    if (key == keys::Backspace) {
      current = current <= lo ? hi : current - 1;
      continue;
    }
    bool ends = false;
    switch (key) {
      case keys::Up:
        ends = leave.Up != 0;
        break;
      case keys::Right:
        ends = leave.Right != 0;
        break;
      case keys::Down:
        ends = leave.Down != 0;
        break;
      case keys::Left:
        ends = leave.Left != 0;
        break;
      default:
        ends = FindKey(key, options.EndKeys) != 0;
        break;
    }
    if (ends) break;
  }
  ui.screen.PaintRect(row, col, 1, width, options.NormalAttr);
  const bool changed = current != value;
  value = static_cast<std::uint8_t>(current);
  return {key, changed};
}

}  // namespace qlz
