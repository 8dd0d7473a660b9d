/*
 * Keeps one popup menu for all editor forms and fills it from the host's entries whenever it pops
 * up. The popup handler notes the plug-in and the parameter tag, and the click handler uses both
 * to report the chosen entry, so a click relies on the popup before it.
 */
#include "plugin/SynthRes.h"

#include <algorithm>

#include "classlib/Create.h"
#include "classlib/TypInfo.h"
#include "plugin/HostMenu.h"

namespace rz {

RZ_IMPLEMENT_CLASS(TSynthResModule, TDataModule) {
  B.Method("DataModuleCreate", &TSynthResModule::DataModuleCreate);
  B.Method("WheelMenuPopup", &TSynthResModule::WheelMenuPopup);
  B.Method("EditEventsMenuClick", &TSynthResModule::EditEventsMenuClick);
}

TSynthResModule::TSynthResModule(TComponent* AOwner) : TDataModule(AOwner) {
  WheelMenu = new TQuickPopupMenu(this);
  WheelMenu->SetName(u"WheelMenu");
  WheelMenu->OnPopup = TNotifyEvent(this, &TSynthResModule::WheelMenuPopup);
  OnCreate = TNotifyEvent(this, &TSynthResModule::DataModuleCreate);
}

void TSynthResModule::DataModuleCreate(TObject*) { SharedMenuProp().SetColorScheme(0xD5D1CC, 0x75716C, 1); }

TNativeTarvelPlug* TSynthResModule::PlugOf(const TComponent* Component) {
  for (const TComponent* c = Component; c; c = c->Owner()) {
    auto* form = dynamic_cast<const IPlugEditorForm*>(c);
    if (!form) continue;
    // Only live instances are searched, so a form not yet handed over with SetEditorForm finds no
    // plug-in.
    for (TNativeTarvelPlug* p : PlugHelper().Instances)
      if (p->EditorForm() == form) return p;
    return nullptr;
  }
  return nullptr;
}

void TSynthResModule::WheelMenuPopup(TObject*) {
  TMenuItem* root = WheelMenu->Items();
  TComponent* on = WheelMenu->PopupComponent();
  // The root item carries the parameter index from here to the click handler.
  root->SetTag(on ? on->Tag() : 0);
  FMenuPlug = PlugOf(on);
  if (!FMenuPlug) {
    // No instance to ask: the menu stays empty and so does not open.
    root->Clear();
    return;
  }
  AddHostMenuItems(*FMenuPlug, root, static_cast<int32_t>(root->Tag()), 0,
                   TNotifyEvent(this, &TSynthResModule::EditEventsMenuClick));
}

void TSynthResModule::EditEventsMenuClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  const auto& live = PlugHelper().Instances;
  // The plug-in may have been freed since the popup, so its address is looked up among the live
  // ones before it is dereferenced.
  if (!item || !FMenuPlug || std::find(live.begin(), live.end(), FMenuPlug) == live.end()) return;
  FMenuPlug->Dispatch(0, WheelMenu->Items()->Tag(), item->Tag());
}

TSynthResModule& SynthRes() {
  static TSynthResModule* module = Create<TSynthResModule>(nullptr);
  return *module;
}

}  // namespace rz
