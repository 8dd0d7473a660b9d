// TTarvelPlug: the C++ object behind the binary plug-in header of ZP_Def.h. The host holds the
// header; every table slot is a thunk that finds the object, calls the virtual operation and
// catches whatever it throws, so no exception ever reaches the host. Operations a descendant
// does not fill answer 0 and change nothing. One thread (the host's UI thread) calls them.
#pragma once

#include <memory>

#include "plugin/StateStream.h"
#include "plugin/ZP_Def.h"

namespace rz {

class TTarvelPlug {
 public:
  TTarvelPlug();
  virtual ~TTarvelPlug();
  TTarvelPlug(const TTarvelPlug&) = delete;
  TTarvelPlug& operator=(const TTarvelPlug&) = delete;

  // What the host is given, and the way back (nullptr for anything that is not ours).
  TTarvelPlugObject* Object() { return &FObject; }
  static TTarvelPlug* FromObject(TTarvelPlugObject* Object);

  TPlugPtr Tag() const { return FObject.Tag; }
  const TTarvelPlugInfo* InfoRecord() const { return FObject.InfoRecord; }
  TPlugPtr EditorWindow() const { return FObject.EditorWindow; }

  // Slot 0: the host is done with the instance; frees it.
  virtual void DestroyPlugin();
  // Slots 1-6.
  virtual TPlugPtr HostCommand(int32_t ID, TPlugPtr Index, TPlugPtr Value);
  virtual void Reserved2() {}
  virtual void SaveLoadState(IStateStream& Stream, bool Save);
  virtual void GetValueText(int32_t Section, int32_t Index, int32_t Value, char* Buffer);
  virtual TPlugPtr HandleEvent(int32_t EventID, int32_t EventValue);
  virtual int32_t HandleParam(int32_t Index, int32_t Value, int32_t Flags);

 protected:
  void SetTag(TPlugPtr Tag) { FObject.Tag = Tag; }
  void SetInfoRecord(const TTarvelPlugInfo* Info) { FObject.InfoRecord = Info; }
  void SetEditorWindow(TPlugPtr Window) { FObject.EditorWindow = Window; }
  void SetTable(const TTarvelPlugTable* Table) { FObject.Table = Table; }

 private:
  TTarvelPlugObject FObject{};
};

// The table TTarvelPlug installs; descendants copy it and fill their own slots.
const TTarvelPlugTable& BaseTarvelPlugTable();

// Adapts the host's stream argument of slot 3: a COM IStream in the Windows build, an
// IStateStream* in the native build (where tests play host).
std::unique_ptr<IStateStream> WrapHostStream(void* Stream);

}  // namespace rz
