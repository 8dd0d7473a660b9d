/*
 * Builds the popup menu from the kQuickMemoMenu table, refreshes its items from the model's
 * command states and turns a clicked item back into its command. The item's Tag links these steps:
 * building packs the command into it, and the other two unpack it.
 */
#include "controls/memo/QuickMemoMenu.h"



namespace rz {

namespace {

// Items carry their command in the high bits of Tag beside the zoom items' own Tag.
constexpr intptr_t kCommandShift = 8;

std::u16string Widen(const char* S) {
  std::u16string r;
  while (*S) r += static_cast<char16_t>(static_cast<unsigned char>(*S++));
  return r;
}

}  // namespace

void BuildQuickMemoMenu(TPopupMenu& Menu, TNotifyEvent OnItemClick) {
  Menu.Items()->Clear();
  for (const auto& e : kQuickMemoMenu) {
    auto* item = new TMenuItem(&Menu);
    item->SetCaption(Widen(e.Caption));
    if (e.Command != mcNone) {
      item->SetShortCut(TextToShortCut(Widen(e.ShortCutText)));
      // A command of value 3 gives Tag 768; the low bit set for zoom in is lost again when
      // QuickMemoMenuCommand shifts back.
      item->SetTag((static_cast<intptr_t>(e.Command) << kCommandShift) | (e.Command == mcZoomIn ? 1 : 0));
      item->SetAutoCheck(e.Command == mcToggleEdit);
      item->OnClick = OnItemClick;
    }
    Menu.Items()->Add(item);
  }
}

void UpdateQuickMemoMenu(TPopupMenu& Menu, const TQuickMemoModel& Model, bool ClipboardHasText) {
  TMenuItem* root = Menu.Items();
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    const TQuickMemoCommand c = QuickMemoMenuCommand(item);
    if (c == mcNone) continue;
    const TQuickMemoModel::TCommandState s = Model.CommandState(c, ClipboardHasText);
    item->SetVisible(s.Visible);
    item->SetEnabled(s.Enabled && s.Visible);
    if (c == mcToggleEdit) item->SetChecked(s.Checked);
  }
}

TQuickMemoCommand QuickMemoMenuCommand(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || item->IsLine()) return mcNone;
  const intptr_t c = item->Tag() >> kCommandShift;
  // The range is tested before the cast, so a foreign Tag yields mcNone rather than an undefined
  // command.
  return c > mcNone && c <= mcZoomOut ? static_cast<TQuickMemoCommand>(c) : mcNone;
}

}  // namespace rz
