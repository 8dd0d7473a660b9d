/*
 * Ties resource reading, global-root registration and the OnCreate and OnDestroy events to a
 * module's construction and destruction.
 */
#include "classlib/DataModule.h"

namespace rz {

RZ_IMPLEMENT_CLASS(TDataModule, TComponent) {
  B.Event("OnCreate", &TDataModule::OnCreate);
  B.Event("OnDestroy", &TDataModule::OnDestroy);
}

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {}

TDataModule::~TDataModule() {
  // Covers destruction that skipped BeforeDestruction; FDestroyFired keeps OnDestroy from firing
  // twice.
  if (!FDestroyFired && FCreated) {
    FDestroyFired = true;
    if (OnDestroy) OnDestroy(this);
  }
  RemoveGlobalRoot(this);
  RunDestruction();
}

void TDataModule::AfterConstruction() {
  InitInheritedComponent(this);
  AddGlobalRoot(this);
  // Set before OnCreate, so OnDestroy still fires if that handler throws; a failed resource read
  // leaves it false.
  FCreated = true;
  ResolveGlobalReferences();
  if (OnCreate) OnCreate(this);
}

void TDataModule::BeforeDestruction() {
  TComponent::BeforeDestruction();
  if (!FDestroyFired && FCreated) {
    FDestroyFired = true;
    if (OnDestroy) OnDestroy(this);
  }
  RemoveGlobalRoot(this);
}

}  // namespace rz
