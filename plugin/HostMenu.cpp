/*
 * Adapts a class library menu item to the target interface through which the portable
 * AddHostMenuItems edits a menu.
 */
#include "plugin/HostMenu.h"

namespace rz {

namespace {

class TMenuItemTarget : public IHostMenuTarget {
 public:
  TMenuItemTarget(TMenuItem* Parent, TNotifyEvent OnClick) : FParent(Parent), FOnClick(OnClick) {}
  int32_t Count() const override { return FParent->Count(); }
  bool IsSeparator(int32_t I) const override { return FParent->Items(I)->IsLine(); }
  void HideItem(int32_t I) override { FParent->Items(I)->SetVisible(false); }
  void DeleteLast() override {
    // Fetched before Delete, which takes the item out of the parent's list; Free then destroys it.
    TMenuItem* last = FParent->Items(FParent->Count() - 1);
    FParent->Delete(FParent->Count() - 1);
    last->Free();
  }
  void AddItem(const std::u16string& Caption, int32_t Tag, bool Checked, bool Enabled) override {
    auto* item = new TMenuItem(FParent);
    item->SetCaption(Caption);
    item->SetTag(Tag);
    item->SetChecked(Checked);
    item->SetEnabled(Enabled);
    item->OnClick = FOnClick;
    FParent->Add(item);
  }

 private:
  TMenuItem* FParent;
  TNotifyEvent FOnClick;
};

}  // namespace

void AddHostMenuItems(TNativeTarvelPlug& Plug, TMenuItem* Parent, int32_t ParamIndex, int32_t KeepCount,
                      TNotifyEvent OnClick) {
  if (!Parent) return;
  TMenuItemTarget target(Parent, OnClick);
  // The second argument's type selects the overload that takes a target, so this does not recurse.
  // The target lives only for this call; the added items hold their own OnClick.
  AddHostMenuItems(Plug, target, ParamIndex, KeepCount);
}

}  // namespace rz
