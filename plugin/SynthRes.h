// TSynthResModule: the notebook's resource module, one for the library. Its WheelMenu is the
// page selector's popup menu, shared by every instance: it is filled from the host's entries
// each time it opens, for the plug-in whose editor form owns the control it was opened on,
// and a chosen entry goes back to that plug-in's host with its entry number.
#pragma once

#include "classlib/DataModule.h"
#include "controls/menus/QuickPopup.h"
#include "plugin/ZP_NativePlug.h"

namespace rz {

class TSynthResModule : public TDataModule {
  RZ_DECLARE_CLASS(TSynthResModule)
 public:
  explicit TSynthResModule(TComponent* AOwner);
  TQuickPopupMenu* WheelMenu = nullptr;

  void DataModuleCreate(TObject* Sender);
  void WheelMenuPopup(TObject* Sender);
  void EditEventsMenuClick(TObject* Sender);

  // The live plug-in whose editor form owns Component (directly or further up), or nullptr.
  static TNativeTarvelPlug* PlugOf(const TComponent* Component);

 private:
  TNativeTarvelPlug* FMenuPlug = nullptr;  // looked up again before use: it may have gone
};

// The library's module, made on first use (the first editor form) and kept until unload.
TSynthResModule& SynthRes();

}  // namespace rz
