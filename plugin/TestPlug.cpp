/*
 * Keeps the notebook's pages and moves text between them and the editor's memo. Host automation,
 * the selector and state loading all go through HandleParam, which tells the stored page number
 * from the page on display. The memo holds the newest text of the shown page, so StorePage must
 * run before that page is replaced or saved. Page 0 means that nothing is shown yet.
 */
#include "plugin/TestPlug.h"

#include <algorithm>
#include <cmath>

#include "platform/Strings.h"

namespace rz {

const TTarvelPlugInfo NotebookInfo = {1, "Tarvel ReziDuru 2", "ReziDuru 2", 0x00400040, 1, {}};

const char16_t* const kWelcomeText =
    u"\rTarvel ReziDuru 2\r\r100 pages for your project notes.\r\rThe page selector is automatable, have fun!";

namespace {
TNotebookEditorFactory GFactory = nullptr;
const std::u16string kEmpty;
}  // namespace

void SetNotebookEditorFactory(TNotebookEditorFactory Factory) { GFactory = Factory; }

TTestPlug::TTestPlug(TPlugPtr Tag, TTarvelPlugHost* Host) : TNativeTarvelPlug(Tag, Host) {
  SetInfoRecord(&NotebookInfo);
  FPages[1] = kWelcomeText;
  std::unique_ptr<INotebookEditor> editor;
  if (GFactory) {
    try {
      editor = GFactory(*this);
    } catch (...) {
      editor.reset();
    }
  }
  // Without a window the notebook still keeps and saves its pages.
  if (!editor) editor = std::make_unique<TPlainNotebookEditor>();
  // The base takes ownership in the next step; this plain pointer must be cleared before the form
  // is freed.
  FEditor = editor.get();
  SetEditorForm(std::move(editor));
  FParamValue = 1;
  FShownPage = 0;
  ReShowParams();
  Dispatch(hcInstanceReady, 0, 1);
}

TTestPlug::~TTestPlug() {
  ClearPages();
  // The form goes while the notebook is still whole, in case it calls back while closing.
  FEditor = nullptr;
  FreeEditorForm();
}

const std::u16string& TTestPlug::Page(int32_t N) const { return N >= 1 && N <= kPageCount ? FPages[N] : kEmpty; }

void TTestPlug::ClearPages() {
  for (auto& p : FPages) p.clear();
}

// Files the memo under the shown page, not FParamValue: a store without hpShow lets the two
// differ.
void TTestPlug::StorePage() {
  if (FShownPage >= 1 && FShownPage <= kPageCount && FEditor) FPages[FShownPage] = FEditor->MemoText();
}

void TTestPlug::LoadPage() {
  if (FEditor) FEditor->SetMemoText(Page(FShownPage));
}

void TTestPlug::ReShowParams() {
  const TTarvelPlugInfo* info = InfoRecord();
  int32_t count = info ? info->ParamCount : 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t v = HandleParam(i, 0, hpRead);
    HandleParam(i, v, hpStore | hpShow);
  }
}

int32_t TTestPlug::HandleParam(int32_t Index, int32_t Value, int32_t Flags) {
  if (Index != 0) return Value;
  // Maps 0 to page 1, 32768 to 50 (49 + 1) and 65536 to 100; the 64-bit product cannot overflow.
  if (Flags & hpFraction) Value = static_cast<int32_t>(static_cast<int64_t>(Value) * 99 / 65536 + 1);
  // Only pages 1..100 exist; anything else from the host is brought into range.
  Value = std::clamp(Value, 1, kPageCount);
  // Store wins over read when both flags are set; with neither, the clamped value is returned and
  // FParamValue stays.
  if (Flags & hpStore)
    FParamValue = Value;
  else if (Flags & hpRead)
    Value = FParamValue;
  if ((Flags & hpShow) && FShownPage != Value) {
    // The old page must be stored while FShownPage still names it, and the new number set before
    // LoadPage reads it.
    StorePage();
    FShownPage = Value;
    LoadPage();
    if (FEditor) FEditor->SetSelectorPosition(Value);
  }
  return Value;
}

TPlugPtr TTestPlug::HostCommand(int32_t ID, TPlugPtr Index, TPlugPtr Value) {
  TPlugPtr r = TNativeTarvelPlug::HostCommand(ID, Index, Value);
  if (r != 0) return r;
  switch (ID) {
    case pcSetHostWindow:
      if (FEditor) {
        FEditor->SetHostWindow(Value);
        SetEditorWindow(FEditor->FormHandle());
      }
      return 0;
    case pcSizeLimits:
      if (FEditor && Index) {
        float s = FEditor->FormScale();
        auto* limits = reinterpret_cast<int32_t*>(Index);
        // Rounds down but keeps whole results: at scale 1.25, 247.5 gives 247, and at 1.5, 150
        // stays 150.
        auto floorS = [](double v) { return static_cast<int32_t>(std::nearbyint(v - 0.4999999701976776)); };
        limits[0] = floorS(198.0 * s);
        limits[1] = floorS(100.0 * s);
        limits[2] = 65536;
        limits[3] = 65536;
      }
      return 0;
    case pcBackColor:
      if (Index == 0 && FEditor) return static_cast<TPlugPtr>(FEditor->FormColor());
      return 0;
    default:
      return 0;
  }
}

void TTestPlug::SaveLoadState(IStateStream& Stream, bool Save) {
  if (Save) {
    StorePage();
    WriteNotebookState(Stream, FPages, FParamValue, FEditor ? FEditor->EditingDown() : true);
    return;
  }
  TNotebookLoad load = ReadNotebookState(Stream, &FPages);
  if (load.CurrentPage) FParamValue = std::clamp(*load.CurrentPage, 1, kPageCount);
  FPages = std::move(load.Pages);
  if (load.Editing && FEditor) FEditor->SetEditingDown(*load.Editing);
  // With 0, StorePage skips the memo, whose old text would otherwise overwrite a loaded page, and
  // the page is shown again even if its number is unchanged.
  FShownPage = 0;
  ReShowParams();
}

void TTestPlug::GetValueText(int32_t Section, int32_t Index, int32_t, char* Buffer) {
  if (!Buffer || Section != 0) return;
  std::u16string name = FEditor ? GetLongHint(FEditor->ParamHint(Index)) : u"";
  Utf16ToUtf8Buf(name, Buffer, kValueTextSize);
}

}  // namespace rz
