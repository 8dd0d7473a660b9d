// The binary interface between the host and the plug-in: the host object, the plug-in object's
// header and operation table, and the description record. Plain structs with fixed offsets so
// both sides (and their tests) agree byte for byte whatever C++ compiler built them; the C++
// classes of the plug-in sit behind the table (ZP_PlugClass.h). Portable: no Windows types.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rz {

// Every pointer-sized value crossing the boundary. Window handles travel as this type too.
using TPlugPtr = intptr_t;

// ---- host side

struct TTarvelPlugHost;

// Every host service takes the host object (as a method's object) and then the instance's tag.
struct TTarvelPlugHostTable {
  TPlugPtr (*Dispatch)(TTarvelPlugHost* Host, TPlugPtr Tag, int32_t ID, TPlugPtr Index, TPlugPtr Value);
  void (*ParamChanged)(TTarvelPlugHost* Host, TPlugPtr Tag, int32_t Index, int32_t Value);
  void (*ShowHint)(TTarvelPlugHost* Host, TPlugPtr Tag, const char* Text);
};

// The plug-in reads only the table pointer and the application window at offset 16.
struct TTarvelPlugHost {
  const TTarvelPlugHostTable* Table;
  TPlugPtr HostReserved;
  TPlugPtr AppWindow;
};
static_assert(offsetof(TTarvelPlugHost, Table) == 0);
static_assert(offsetof(TTarvelPlugHost, AppWindow) == 16);

// Host commands the plug-in sends through Dispatch.
enum : int32_t {
  hcMenuChosen = 0,        // Index parameter, Value entry number
  hcStartInstance = 13,
  hcMenuEntry = 18,        // Index parameter, Value entry number -> TPlugMenuEntry* or 0
  hcProgressText = 22,     // Value: UTF-8 text
  hcHostText = 29,         // -> UTF-8 text
  hcInstanceReady = 33,    // Index 0, Value 1
  hcMainWindow = 46,       // -> window handle
  hcIdle = 59,
  hcPathManager = 71,      // -> path-manager object
};

// One entry of the host's menu for a parameter (answer of host command 18).
struct TPlugMenuEntry {
  const char* Name;  // UTF-8, zero-terminated
  int32_t Flags;     // bit 0 disabled, bit 1 checked
};
constexpr int32_t pmeDisabled = 1;
constexpr int32_t pmeChecked = 2;

// ---- plug-in side

#pragma pack(push, 1)
// The description record: 160 bytes without padding, so the name pointers sit at 4 and 12.
struct TTarvelPlugInfo {
  int32_t SDKVersion;
  const char* LongName;
  const char* ShortName;
  int32_t Flags;
  int32_t ParamCount;
  int32_t Further[33];
};
#pragma pack(pop)
static_assert(sizeof(TTarvelPlugInfo) == 160);
static_assert(offsetof(TTarvelPlugInfo, LongName) == 4);
static_assert(offsetof(TTarvelPlugInfo, ShortName) == 12);
static_assert(offsetof(TTarvelPlugInfo, Flags) == 20);
static_assert(offsetof(TTarvelPlugInfo, ParamCount) == 24);
static_assert(offsetof(TTarvelPlugInfo, Further) == 28);

struct TTarvelPlugObject;
class TTarvelPlug;

// Commands the host sends to the plug-in through slot 1.
enum : int32_t {
  pcSetHostWindow = 0,  // Value: window or 0
  pcSizeLimits = 5,     // Index: address of a TRect
  pcPopupKey = 23,
  pcBackColor = 33,     // Index 0
  pcPreview = 35,       // Value: address of a TPlugPreview
};

// HandleParam flags.
constexpr int32_t hpStore = 0x01;
constexpr int32_t hpRead = 0x02;
constexpr int32_t hpShow = 0x10;
constexpr int32_t hpFraction = 0x20;  // Value is a fraction of 65536

// Host buffer of command 35: packed, bottom-up 24-bit rows.
struct TPlugPreview {
  uint8_t* Pixels;
  int32_t MaxWidth;
  int32_t MaxHeight;
  int32_t Unused;
  int32_t Width;
  int32_t Height;
};
static_assert(sizeof(TPlugPreview) == 32);

// GetValueText writes at most this many bytes, terminator included; a host passes a buffer of
// at least this size.
constexpr size_t kValueTextSize = 256;

// The operation table. Slots 0-19 are the interface every plug-in has; 20-22 are the framework
// base's own. The stream of slot 3 is a COM IStream; only Read and Write are called on it.
struct TTarvelPlugTable {
  void (*DestroyPlugin)(TTarvelPlugObject* Self);                                           // 0
  TPlugPtr (*HostCommand)(TTarvelPlugObject* Self, int32_t ID, TPlugPtr Index, TPlugPtr Value);  // 1
  void (*Reserved2)(TTarvelPlugObject* Self);                                               // 2
  void (*SaveLoadState)(TTarvelPlugObject* Self, void* Stream, int32_t Save);               // 3
  void (*GetValueText)(TTarvelPlugObject* Self, int32_t Section, int32_t Index, int32_t Value,
                       char* Buffer);                                                       // 4
  TPlugPtr (*HandleEvent)(TTarvelPlugObject* Self, int32_t EventID, int32_t EventValue);    // 5
  int32_t (*HandleParam)(TTarvelPlugObject* Self, int32_t Index, int32_t Value, int32_t Flags);  // 6
  // 7-19: never called for a plug-in with our flags; each answers 0 whatever it is given.
  TPlugPtr (*Further[13])(TTarvelPlugObject* Self, TPlugPtr A, TPlugPtr B, TPlugPtr C, TPlugPtr D);
  void (*ShowHintText)(TTarvelPlugObject* Self, const char16_t* Text);                      // 20
  // Writes the folder name (UTF-16, zero-terminated, at most Size units) and returns its length.
  size_t (*GetDataFolderName)(TTarvelPlugObject* Self, char16_t* Buffer, size_t Size);      // 21
  void (*EditorTick)(TTarvelPlugObject* Self);                                              // 22
};
static_assert(offsetof(TTarvelPlugTable, HandleParam) == 6 * 8);
static_assert(offsetof(TTarvelPlugTable, Further) == 7 * 8);
static_assert(offsetof(TTarvelPlugTable, ShowHintText) == 20 * 8);
static_assert(sizeof(TTarvelPlugTable) == 23 * 8);

// What the host holds: the table at 0, the fields at fixed offsets, descendants from 168.
struct TTarvelPlugObject {
  const TTarvelPlugTable* Table;
  TPlugPtr Tag;
  const TTarvelPlugInfo* InfoRecord;
  TPlugPtr EditorWindow;
  uint8_t Reserved[136];
  TTarvelPlug* Self;  // first descendant field: the C++ object behind this header
};
static_assert(offsetof(TTarvelPlugObject, Table) == 0);
static_assert(offsetof(TTarvelPlugObject, Tag) == 8);
static_assert(offsetof(TTarvelPlugObject, InfoRecord) == 16);
static_assert(offsetof(TTarvelPlugObject, EditorWindow) == 24);
static_assert(offsetof(TTarvelPlugObject, Reserved) == 32);
static_assert(offsetof(TTarvelPlugObject, Self) == 168);

// The export.
using TCreatePlugInstance = TTarvelPlugObject* (*)(TTarvelPlugHost* Host, TPlugPtr Tag);
constexpr const char* kCreatePlugInstanceName = "CreatePlugInstance";

}  // namespace rz
