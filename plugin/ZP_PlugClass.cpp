/*
 * Carries host calls across the binary boundary into a C++ object and supplies the default
 * behaviour of each operation. A table slot holds a thunk, which recovers the object from its
 * header through FromObject and calls the matching virtual method. The constructor links header
 * and object, and the destructor cuts that link so that later lookups fail.
 */
#include "plugin/ZP_PlugClass.h"

namespace rz {

namespace {

// Thunks: the binary boundary. Each one answers a sound value even for a foreign or null
// object and swallows every exception.
void ThunkDestroy(TTarvelPlugObject* O) {
  try {
    if (auto* P = TTarvelPlug::FromObject(O)) P->DestroyPlugin();
  } catch (...) {
  }
}

TPlugPtr ThunkHostCommand(TTarvelPlugObject* O, int32_t ID, TPlugPtr Index, TPlugPtr Value) {
  try {
    if (auto* P = TTarvelPlug::FromObject(O)) return P->HostCommand(ID, Index, Value);
  } catch (...) {
  }
  return 0;
}

void ThunkReserved2(TTarvelPlugObject* O) {
  try {
    if (auto* P = TTarvelPlug::FromObject(O)) P->Reserved2();
  } catch (...) {
  }
}

void ThunkSaveLoad(TTarvelPlugObject* O, void* Stream, int32_t Save) {
  try {
    auto* P = TTarvelPlug::FromObject(O);
    if (!P || !Stream) return;
    // The adapter lives only for this call, so SaveLoadState must not keep a reference to it.
    auto S = WrapHostStream(Stream);
    if (S) P->SaveLoadState(*S, Save != 0);
  } catch (...) {
  }
}

void ThunkValueText(TTarvelPlugObject* O, int32_t Section, int32_t Index, int32_t Value, char* Buffer) {
  try {
    if (auto* P = TTarvelPlug::FromObject(O)) P->GetValueText(Section, Index, Value, Buffer);
  } catch (...) {
  }
}

TPlugPtr ThunkHandleEvent(TTarvelPlugObject* O, int32_t ID, int32_t V) {
  try {
    if (auto* P = TTarvelPlug::FromObject(O)) return P->HandleEvent(ID, V);
  } catch (...) {
  }
  return 0;
}

int32_t ThunkHandleParam(TTarvelPlugObject* O, int32_t Index, int32_t Value, int32_t Flags) {
  try {
    if (auto* P = TTarvelPlug::FromObject(O)) return P->HandleParam(Index, Value, Flags);
  } catch (...) {
  }
  // The fallback is the incoming value, not 0, which matches the default HandleParam.
  return Value;
}

TPlugPtr ThunkUnused(TTarvelPlugObject*, TPlugPtr, TPlugPtr, TPlugPtr, TPlugPtr) { return 0; }
void ThunkNoHint(TTarvelPlugObject*, const char16_t*) {}
size_t ThunkNoFolder(TTarvelPlugObject*, char16_t* Buffer, size_t Size) {
  if (Buffer && Size) Buffer[0] = 0;
  return 0;
}
void ThunkNoTick(TTarvelPlugObject*) {}

// Initialised by position, so the order must match the fields of TTarvelPlugTable: slots 0 to 6,
// thirteen unused ones (7 to 19), then 20 to 22.
const TTarvelPlugTable kBaseTable = {
    ThunkDestroy, ThunkHostCommand, ThunkReserved2, ThunkSaveLoad, ThunkValueText, ThunkHandleEvent,
    ThunkHandleParam,
    {ThunkUnused, ThunkUnused, ThunkUnused, ThunkUnused, ThunkUnused, ThunkUnused, ThunkUnused,
     ThunkUnused, ThunkUnused, ThunkUnused, ThunkUnused, ThunkUnused, ThunkUnused},
    ThunkNoHint, ThunkNoFolder, ThunkNoTick};

}  // namespace

const TTarvelPlugTable& BaseTarvelPlugTable() { return kBaseTable; }

TTarvelPlug::TTarvelPlug() {
  // A descendant's constructor may replace this table through SetTable, as it runs later.
  FObject.Table = &kBaseTable;
  FObject.Self = this;
}

TTarvelPlug::~TTarvelPlug() {
  // A stale header left in host memory must not lead back here.
  FObject.Self = nullptr;
  FObject.Table = nullptr;
}

TTarvelPlug* TTarvelPlug::FromObject(TTarvelPlugObject* Object) {
  if (!Object || !Object->Self) return nullptr;
  // The object must point back to this very header. A copy of a header at another address still
  // has Self set, but fails this comparison.
  return Object->Self->Object() == Object ? Object->Self : nullptr;
}

// The instance must have been made with new, and nothing may touch it after this call.
void TTarvelPlug::DestroyPlugin() { delete this; }
TPlugPtr TTarvelPlug::HostCommand(int32_t, TPlugPtr, TPlugPtr) { return 0; }
void TTarvelPlug::SaveLoadState(IStateStream&, bool) {}
void TTarvelPlug::GetValueText(int32_t, int32_t, int32_t, char*) {}
TPlugPtr TTarvelPlug::HandleEvent(int32_t, int32_t) { return 0; }
int32_t TTarvelPlug::HandleParam(int32_t, int32_t Value, int32_t) { return Value; }

}  // namespace rz
