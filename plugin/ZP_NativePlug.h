// TNativeTarvelPlug: the framework base of every plug-in built with this toolkit. Registers the
// instance with the library's TPlugHelper, joins the application object to the host (main
// window, hints, idle) through IPlugApplication, keeps track of shown editors, passes hints to
// the host, fills parameter menus with the host's entries and reports progress text.
// The editor form is created by the descendant and owned (and freed) here.
// UI thread only; nothing is locked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugin/ZP_PlugClass.h"

namespace rz {

class TNativeTarvelPlug;

// What the framework base needs of an editor form: a borderless form that the host parents
// into its plug-in window.
class IPlugEditorForm {
 public:
  virtual ~IPlugEditorForm() = default;
  virtual TPlugPtr FormHandle() const = 0;
  // 0 hides the form and takes it out of any window; a window parents and shows it.
  virtual void SetHostWindow(TPlugPtr Window) = 0;
  virtual int32_t FormColor() const = 0;  // a TColor
  virtual float FormScale() const = 0;    // of the form's display metrics
  // Paints the form into a host preview buffer (host command 35); false when it cannot.
  virtual bool RenderPreview(TPlugPreview& Record) {
    (void)Record;
    return false;
  }
};

// The platform application object as the framework joins it to the host. The Windows build
// implements it over the class library's TApplication; tests substitute their own.
class IPlugApplication {
 public:
  virtual ~IPlugApplication() = default;
  // Main form on the task bar, main-form-handle query answering PlugHelper().MainWnd, hint
  // event to PlugHelper().HandleHint, application window := AppWindow, no hint update on idle.
  virtual void JoinHost(TPlugPtr AppWindow) = 0;
  // Library shut-down: the hooks and the window handle are cleared.
  virtual void Leave() = 0;
  // Whether there is a mouse control, and whether it lies in Plug's editor (its owner is the
  // editor form, or its window is the editor window or inside it).
  virtual bool HasMouseControl() = 0;
  virtual bool MouseControlIn(const TNativeTarvelPlug& Plug) = 0;
  // Editor-time services on the animation clock; without a clock they do nothing.
  // The hint tracker runs while at least one editor is shown.
  virtual void TrackHints(bool On) { (void)On; }
  // Plug's EditorTick (slot 22) on the clock while its editor is shown.
  virtual void TickEditor(TNativeTarvelPlug& Plug, bool On) {
    (void)Plug;
    (void)On;
  }
  // Every subscription of Plug ends (it is being destroyed).
  virtual void EndEditorServices(TNativeTarvelPlug& Plug) { (void)Plug; }
  // Whether one of the toolkit's popup menus is open, and a virtual key for its deepest window.
  virtual bool PopupMenuOpen() { return false; }
  virtual void PopupMenuKey(uint16_t Key) { (void)Key; }
};

// Host command 23: the key for a host navigation code (0 when none is to be sent); answers
// whether the code is one of the host's navigation codes.
bool TranslatePopupKey(TPlugPtr Index, TPlugPtr Value, uint16_t& Key);

// One per library: the live instances in creation order and those whose editor is shown.
class TPlugHelper {
 public:
  TPlugPtr MainWnd = 0;
  std::vector<TNativeTarvelPlug*> Instances;
  std::vector<TNativeTarvelPlug*> Shown;
  IPlugApplication* App = nullptr;
  // Called when the last instance has gone (outside the loader lock, unlike the library's
  // shut-down): the units' work ends there, so they give back what they hold.
  void (*LastInstanceGone)() = nullptr;

  // The application's hint event: Hint is the full hint ("short|long").
  void HandleHint(const std::u16string& Hint);
  // The application's idle event.
  void HandleIdle();
};

TPlugHelper& PlugHelper();
// Unit start-up and shut-down of the library. App may be null (no application to join).
void PlugLibraryStartup(IPlugApplication* App);
void PlugLibraryShutdown();

// The long part of a hint: everything after the first "|", or the whole text without one.
std::u16string GetLongHint(const std::u16string& Hint);

class TPathManagerWrapper {
 public:
  explicit TPathManagerWrapper(TPlugPtr Manager) : FManager(Manager) {}
  TPlugPtr Manager() const { return FManager; }

 private:
  TPlugPtr FManager;
};

struct TRegisteredSideIO {
  int32_t ID = 0;
};

class TRegisteredSideIOList {
 public:
  TRegisteredSideIOList(TNativeTarvelPlug* Owner, uint8_t Kind)
      : FOwner(Owner), FKind(Kind), FHostCommand(Kind == 0 ? 72 : Kind == 1 ? 73 : -1) {}
  TNativeTarvelPlug* Owner() const { return FOwner; }
  uint8_t Kind() const { return FKind; }
  int32_t HostCommand() const { return FHostCommand; }
  const std::vector<TRegisteredSideIO>& Items() const { return FItems; }

 private:
  TNativeTarvelPlug* FOwner;
  uint8_t FKind;
  int32_t FHostCommand;
  std::vector<TRegisteredSideIO> FItems;
};

// The menu that AddHostMenuItems fills, as a small adapter so the logic stays portable; the
// class library's menu items implement it in the Windows build.
class IHostMenuTarget {
 public:
  virtual ~IHostMenuTarget() = default;
  virtual int32_t Count() const = 0;
  virtual bool IsSeparator(int32_t Index) const = 0;
  virtual void HideItem(int32_t Index) = 0;
  virtual void DeleteLast() = 0;
  // The new item's click goes to the handler the adapter was made with.
  virtual void AddItem(const std::u16string& Caption, int32_t Tag, bool Checked, bool Enabled) = 0;
};

// A host that never answers nil would otherwise grow the menu without end.
constexpr int32_t kMaxHostMenuEntries = 256;

class TNativeTarvelPlug : public TTarvelPlug {
 public:
  TNativeTarvelPlug(TPlugPtr Tag, TTarvelPlugHost* Host);
  ~TNativeTarvelPlug() override;

  TPlugPtr HostCommand(int32_t ID, TPlugPtr Index, TPlugPtr Value) override;
  TPlugPtr HandleEvent(int32_t EventID, int32_t EventValue) override;
  // Slots 20-22.
  virtual void ShowHintText(const std::u16string& Text);
  virtual std::u16string GetDataFolderName();
  virtual void EditorTick() {}
  // Leaves the shown list and the clock before the descendant's parts are freed.
  void DestroyPlugin() override;

  TTarvelPlugHost* PlugHost() const { return FPlugHost; }
  IPlugEditorForm* EditorForm() const { return FEditorForm.get(); }
  const std::u16string& HostText() const { return FHostText; }
  const TPathManagerWrapper* PathManager() const { return FPathManager.get(); }
  const TRegisteredSideIOList* SideInputs() const { return FSideInputs.get(); }
  const TRegisteredSideIOList* SideOutputs() const { return FSideOutputs.get(); }

  // Host services; all are safe with a host that has no table.
  TPlugPtr Dispatch(int32_t ID, TPlugPtr Index, TPlugPtr Value) const;
  void HostParamChanged(int32_t Index, int32_t Value) const;

 protected:
  void SetEditorForm(std::unique_ptr<IPlugEditorForm> Form) { FEditorForm = std::move(Form); }
  void FreeEditorForm();
  // The stop step of host command 0: tick off, out of the shown list, tracker off with the last.
  void StopEditorServices();

 private:
  TTarvelPlugHost* FPlugHost;
  std::unique_ptr<IPlugEditorForm> FEditorForm;
  std::u16string FHostText;
  std::unique_ptr<TPathManagerWrapper> FPathManager;
  std::unique_ptr<TRegisteredSideIOList> FSideInputs;
  std::unique_ptr<TRegisteredSideIOList> FSideOutputs;
};

// Fills Parent with the host's entries for parameter ParamIndex after its first KeepCount items.
void AddHostMenuItems(TNativeTarvelPlug& Plug, IHostMenuTarget& Parent, int32_t ParamIndex, int32_t KeepCount);

// Progress text (per thread): the caption, and a report sent to the instance created last.
void SetProgressCaption(const std::u16string& Caption);
void ReportProgress(int32_t Position, int32_t Total);
// The text a report sends: the caption, or "^." + a step letter 'a'..'u' + the caption.
std::u16string ProgressText(const std::u16string& Caption, int32_t Position, int32_t Total);
TNativeTarvelPlug* ProgressHook();

}  // namespace rz
