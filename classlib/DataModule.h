// TDataModule: a non-visual root of components read from its own resource (menus shared by
// several forms). Made with rz::Create<T>(Owner); OnCreate fires after its resource is read,
// OnDestroy before its components go. Every live module is a global root, so a resource of
// another root can refer to its components as Module.Component.
#pragma once

#include "classlib/Classes.h"
#include "classlib/Create.h"
#include "classlib/Streaming.h"
#include "classlib/TypInfo.h"

namespace rz {

class TDataModule : public TComponent {
  RZ_DECLARE_CLASS(TDataModule)
 public:
  explicit TDataModule(TComponent* AOwner);
  ~TDataModule() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TNotifyEvent OnCreate, OnDestroy;

 private:
  bool FCreated = false;
  bool FDestroyFired = false;
};

}  // namespace rz
