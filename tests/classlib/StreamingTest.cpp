/*
 * Reads and writes form resources in text form, using small component classes declared here. Those
 * classes publish properties, events, methods and fields in their registration blocks;
 * ReadComponentResText fills an existing root object by means of these, and WriteComponentResText
 * turns a root back into text. A reference into another module waits in a program-wide list until
 * ResolveGlobalReferences finds its target or the referring component goes. The error cases feed
 * broken text and check both the reported place and that the root is left empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/Create.h"
#include "classlib/DataModule.h"
#include "classlib/Graphics.h"
#include "classlib/Streaming.h"
#include "classlib/StringList.h"
#include "classlib/TypInfo.h"

using namespace rz;

namespace {

// Filled by TWidget's SetCount and Loaded. It outlives each test, so a test that compares it has
// to clear it first.
std::vector<std::string> gLog;

class TTestFont : public TPersistent {
  RZ_DECLARE_CLASS(TTestFont)
 public:
  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& V) { FName = V; }
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t V) { FHeight = V; }

 private:
  // Both initial values equal the defaults registered below. The writer leaves out a value equal
  // to its default, so the constructor has to supply the same one when the text is read back.
  std::u16string FName = u"Default";
  int32_t FHeight = 12;
};

RZ_IMPLEMENT_CLASS(TTestFont, TPersistent) {
  B.Prop("Name", &TTestFont::Name, &TTestFont::SetName).DefaultS(u"Default");
  B.Prop("Height", &TTestFont::Height, &TTestFont::SetHeight).Default(12);
}

enum TWidgetKind { wkPlain, wkRound, wkSquare };

class TWidget : public TComponent {
  RZ_DECLARE_CLASS(TWidget)
 public:
  explicit TWidget(TComponent* Owner) : TComponent(Owner) {}
  // Parent and owner are separate links, so a widget can go before its parent or before its kids.
  // It takes itself out of the parent's FKids, which would otherwise keep a dangling pointer, and
  // clears FParent in its kids, whose own SetParentComponent would otherwise erase from a vector
  // that is gone.
  ~TWidget() override {
    RunDestruction();
    SetParentComponent(nullptr);
    for (TWidget* k : FKids) k->FParent = nullptr;
  }
  int32_t Count() const { return FCount; }
  void SetCount(int32_t V) {
    FCount = V;
    // Records whether the setter ran during loading. The line starts with the component's name, so
    // the expected "PanelForm.Count loading=1" also shows that the name is set before the
    // properties.
    gLog.push_back(Utf16ToUtf8Simple() + ".Count loading=" + (IsLoading() ? "1" : "0"));
  }
  double Speed() const { return FSpeed; }
  void SetSpeed(double V) { FSpeed = V; }
  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(const std::u16string& V) { FCaption = V; }
  bool Active() const { return FActive; }
  void SetActive(bool V) { FActive = V; }
  TWidgetKind Kind() const { return FKind; }
  void SetKind(TWidgetKind V) { FKind = V; }
  uint16_t Options() const { return FOptions; }
  void SetOptions(uint16_t V) { FOptions = V; }
  TColor Color() const { return FColor; }
  void SetColor(TColor V) { FColor = V; }
  // Font and Items have no setter: they return objects that live inside the widget, and the reader
  // changes those in place, as with Font.Height = -20.
  TTestFont* Font() { return &FFont; }
  TStringList* Items() { return &FItems; }
  TWidget* Buddy() const { return FBuddy; }
  void SetBuddy(TWidget* V) {
    FBuddy = V;
    // The buddy may belong to another owner and be destroyed first. This request brings the
    // opRemove call in which Notification clears FBuddy.
    if (V) V->FreeNotification(this);
  }
  const std::vector<TWidget*>& Kids() const { return FKids; }
  TWidget* ParentWidget() const { return FParent; }
  TNotifyEvent OnChange;

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return FParent; }
  // The old parent is left before the new one is checked, so a null Value simply detaches the
  // widget, and a Value that is not a TWidget throws with the widget already without a parent.
  void SetParentComponent(TComponent* Value) override {
    if (FParent) std::erase(FParent->FKids, this);
    FParent = nullptr;
    if (!Value) return;
    auto* w = dynamic_cast<TWidget*>(Value);
    if (!w) throw EComponentError("a widget goes into a widget");
    FParent = w;
    w->FKids.push_back(this);
  }
  void Loaded() override {
    // Logged before the inherited call, so the line shows the state in which the reader made the
    // call.
    gLog.push_back(Utf16ToUtf8Simple() + ".Loaded reading=" + ((ComponentState() & csReading) ? "1" : "0"));
    TComponent::Loaded();
  }
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opRemove && C == FBuddy) FBuddy = nullptr;
  }

 private:
  // Cuts each UTF-16 unit down to one char, which keeps the text right only for ASCII names such
  // as those used here.
  std::string Utf16ToUtf8Simple() const { return std::string(Name().begin(), Name().end()); }
  int32_t FCount = 5;  // the constructor's value differs from the stored default
  double FSpeed = 1.0;
  std::u16string FCaption;
  bool FActive = false;
  TWidgetKind FKind = wkPlain;
  uint16_t FOptions = 0;
  TColor FColor = clBtnFace;
  TTestFont FFont;
  TStringList FItems;
  TWidget* FBuddy = nullptr;
  TWidget* FParent = nullptr;
  std::vector<TWidget*> FKids;
};

RZ_IMPLEMENT_CLASS(TWidget, TComponent) {
  // The writer compares with this 0 and not with the constructor's 5, so a widget whose Count was
  // not touched still gets a Count line.
  B.Prop("Count", &TWidget::Count, &TWidget::SetCount).Default(0);
  B.Prop("Speed", &TWidget::Speed, &TWidget::SetSpeed).DefaultF(1.0);
  B.Prop("Caption", &TWidget::Caption, &TWidget::SetCaption).DefaultS(u"");
  B.Prop("Active", &TWidget::Active, &TWidget::SetActive).Default(0);
  // The names stand in the order of the enum's values: wkRound is the second name and has the
  // value 1. A new enumerator needs its name at the same place.
  B.Enum("Kind", &TWidget::Kind, &TWidget::SetKind, {"wkPlain", "wkRound", "wkSquare"}).Default(0);
  // A name's place in the list is its bit, so [woA, woC] sets bits 0 and 2 and gives 0b101.
  B.Set("Options", &TWidget::Options, &TWidget::SetOptions, {"woA", "woB", "woC"}).Default(0);
  // The two functions let a colour be read and written by name, such as clRed; a plain number such
  // as $00D5D1CC is accepted too.
  B.Prop("Color", &TWidget::Color, &TWidget::SetColor).Default(clBtnFace).Idents(IdentToColor, ColorToIdent);
  B.Object("Font", &TWidget::Font);
  B.Strings("Items", &TWidget::Items);
  B.Component("Buddy", &TWidget::Buddy, &TWidget::SetBuddy);
  B.Event("OnChange", &TWidget::OnChange);
}

class TPanelForm : public TWidget {
  RZ_DECLARE_CLASS(TPanelForm)
 public:
  explicit TPanelForm(TComponent* Owner) : TWidget(Owner) {}
  // Loads the resource registered for the class. Create leads here once the object is complete; a
  // plain new does not, which is why the tests that supply their own text use new.
  void AfterConstruction() override { InitInheritedComponent(this); }
  void Changed(TObject*) { ++changes; }
  void Other(TObject*) {}
  // The extra int keeps this from fitting TNotifyEvent. It is published so that an error case can
  // find the name and then fail on the signature.
  void WrongShape(TObject*, int) {}
  TWidget* Top = nullptr;
  int changes = 0;
};

RZ_IMPLEMENT_CLASS(TPanelForm, TWidget) {
  B.Method("Changed", &TPanelForm::Changed);
  B.Method("Other", &TPanelForm::Other);
  B.Method("WrongShape", &TPanelForm::WrongShape);
  // Ties the member to the component of the same name, so reading an object called Top fills it
  // in.
  B.Field("Top", &TPanelForm::Top);
}

// A second module that can own the Tool which Bottom's Buddy refers to.
class TSharedModule : public TDataModule {
  RZ_DECLARE_CLASS(TSharedModule)
 public:
  using TDataModule::TDataModule;
};
RZ_IMPLEMENT_CLASS(TSharedModule, TDataModule) {}

// Covers the syntax in one text. The caption is joined from quoted pieces, a doubled quote, a
// character code and a + that carries it over the line end. Top names Bottom before Bottom exists,
// and Bottom names Shared.Tool in a module that is not there at all.
const char* kGood = R"(object PanelForm: TPanelForm
  Caption = 'It''s '#$263A' here' +
    ' and there'
  OnChange = Changed
  Count = 3
  object Top: TWidget
    Kind = wkRound
    Options = [woA, woC]
    Speed = 2.5
    Color = clRed
    Font.Name = 'Bold'
    Font.Height = -20
    Buddy = Bottom
    Items.Strings = (
      'one'
      'two')
    object Inner: TWidget
      Active = True
      Color = $00D5D1CC
      OnChange = Changed
    end
  end
  object Bottom: TWidget
    Buddy = Shared.Tool
  end
end
)";

}  // namespace

TEST(StreamingTest, ReadsPropertiesNestedObjectsAndEvents) {
  gLog.clear();
  auto* form = new TPanelForm(nullptr);
  ReadComponentResText(kGood, "Good", form);

  EXPECT_EQ(form->Name(), u"PanelForm");
  EXPECT_EQ(form->Caption(), u"It's \u263A here and there");
  EXPECT_EQ(form->Count(), 3);
  // Top and Bottom only. Inner is owned by the form as well, but its parent is Top.
  ASSERT_EQ(form->Kids().size(), 2u);
  TWidget* top = form->Top;
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top, form->FindComponent(u"Top"));
  EXPECT_EQ(top->Owner(), form);  // every component belongs to the root
  EXPECT_EQ(top->Kind(), wkRound);
  EXPECT_EQ(top->Options(), 0b101);
  EXPECT_DOUBLE_EQ(top->Speed(), 2.5);
  EXPECT_EQ(top->Color(), clRed);
  EXPECT_EQ(top->Font()->Name(), u"Bold");
  EXPECT_EQ(top->Font()->Height(), -20);
  EXPECT_EQ(top->Items()->Count(), 2);
  EXPECT_EQ(top->Items()->Strings(1), u"two");
  EXPECT_EQ(top->Buddy(), form->FindComponent(u"Bottom"));  // a reference read before its target

  auto* inner = static_cast<TWidget*>(form->FindComponent(u"Inner"));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->ParentWidget(), top);
  EXPECT_TRUE(inner->Active());
  EXPECT_EQ(inner->Color(), 0xD5D1CC);

  // Properties absent from the resource keep what the constructor gave them.
  EXPECT_EQ(top->Count(), 5);
  EXPECT_EQ(top->Caption(), u"");

  // Events are bound to the root's published methods.
  inner->OnChange(inner);
  form->OnChange(form);
  // One call came through Inner's event and one through the form's own, and both ended in the same
  // method of the same object.
  EXPECT_EQ(form->changes, 2);
  EXPECT_EQ(inner->OnChange, TNotifyEvent(form, &TPanelForm::Changed));

  // Setters saw the loading state; Loaded ran after the whole tree, root first, in order.
  std::vector<std::string> expect = {"PanelForm.Count loading=1", "PanelForm.Loaded reading=0",
                                     "Top.Loaded reading=0", "Inner.Loaded reading=0",
                                     "Bottom.Loaded reading=0"};
  EXPECT_EQ(gLog, expect);
  EXPECT_FALSE(form->IsLoading());

  // Bottom refers to a module that does not exist yet: the reference waits for it.
  auto* bottom = static_cast<TWidget*>(form->FindComponent(u"Bottom"));
  EXPECT_EQ(bottom->Buddy(), nullptr);
  EXPECT_EQ(PendingReferenceCount(), 1u);
  auto* shared = Create<TSharedModule>(nullptr);
  shared->SetName(u"Shared");
  auto* tool = new TWidget(shared);
  tool->SetName(u"Tool");
  // Module and tool must both exist and carry their names by now, because the waiting reference is
  // looked up by the path Shared.Tool.
  ResolveGlobalReferences();
  EXPECT_EQ(bottom->Buddy(), tool);
  EXPECT_EQ(PendingReferenceCount(), 0u);

  // Frees Tool along with its owner, and Tool then notifies Bottom.
  shared->Free();
  EXPECT_EQ(bottom->Buddy(), nullptr);  // cleared by free notification
  form->Free();
}

TEST(StreamingTest, PendingReferencesGoWithTheirComponent) {
  auto* form = new TPanelForm(nullptr);
  ReadComponentResText("object F: TPanelForm\n object W: TWidget\n  Buddy = Later.Thing\n end\nend\n", "P", form);
  EXPECT_EQ(PendingReferenceCount(), 1u);
  // The waiting entry has to go with the widget W; otherwise a later resolve could call SetBuddy
  // on a destroyed object.
  form->Free();
  EXPECT_EQ(PendingReferenceCount(), 0u);
}

TEST(StreamingTest, CompiledResourceIsFoundByClass) {
  static const unsigned char data[] = "object PanelForm: TPanelForm\n  Count = 9\nend\n";
  // The length leaves out the literal's terminating zero.
  RegisterResource("PanelFormRes", data, sizeof data - 1);
  // The class is named only in the first line of the data, not in the resource's name.
  EXPECT_EQ(FindFormResourceForClass("TPanelForm"), "PanelFormRes");
  auto* form = Create<TPanelForm>(nullptr);
  EXPECT_EQ(form->Count(), 9);
  // Two forms of one class under one owner: the second gets a numbered name.
  auto* owner = new TComponent(nullptr);
  auto* f1 = Create<TPanelForm>(owner);
  auto* f2 = Create<TPanelForm>(owner);
  EXPECT_EQ(f1->Name(), u"PanelForm");
  EXPECT_EQ(f2->Name(), u"PanelForm_1");
  owner->Free();
  form->Free();
  // Registers the same name with zero length, so that the form text above does not carry over into
  // later tests.
  RegisterResource("PanelFormRes", reinterpret_cast<const unsigned char*>(""), 0);
}

struct BadCase {
  const char* Text;
  int Line;
  // The path below the root, without the root's own name: Top.Font.Nam, or just Count for a
  // property of the root. It is empty where no property or child object is being read, as with the
  // wrong root class, and for the unterminated string.
  const char* Property;
  const char* ReasonPart;
};

class StreamingErrorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(StreamingErrorTest, NamesResourceLineAndPropertyAndLeavesNothing) {
  const BadCase& c = GetParam();
  auto* form = new TPanelForm(nullptr);
  // Compared with the count afterwards instead of with 0, so that references left waiting by other
  // tests do not matter.
  size_t pendingBefore = PendingReferenceCount();
  try {
    ReadComponentResText(c.Text, "Broken.dfm", form);
    FAIL() << "no error for " << c.Text;
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Resource(), "Broken.dfm");
    EXPECT_EQ(e.Line(), c.Line) << e.what();
    EXPECT_EQ(e.Property(), c.Property) << e.what();
    EXPECT_NE(e.Reason().find(c.ReasonPart), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Broken.dfm(" + std::to_string(c.Line) + ")"), std::string::npos);
  }
  // Nothing half-read stays: no components, no field pointing at a freed one, no pending
  // references, and the root is out of the loading state.
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_TRUE(form->Kids().empty());
  EXPECT_EQ(form->Top, nullptr);
  EXPECT_EQ(PendingReferenceCount(), pendingBefore);
  EXPECT_FALSE(form->IsLoading());
  form->Free();
}

// The cases cover unknown names, values of the wrong type, values out of range (99999999999 does
// not fit a 32-bit Count, whose limit is 2147483647), events, references and the structure of the
// text. A changed line break in a text moves the expected line number with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamingErrorTest,
    ::testing::Values(
        BadCase{"object F: TPanelForm\n  object Top: TWidget\n    Font.Nam = 'x'\n  end\nend\n", 3, "Top.Font.Nam", "does not exist"},
        BadCase{"object F: TPanelForm\n  Count = 'text'\nend\n", 2, "Count", "integer expected"},
        BadCase{"object F: TPanelForm\n  Count = 99999999999\nend\n", 2, "Count", "out of range"},
        BadCase{"object F: TPanelForm\n  Kind = wkOval\nend\n", 2, "Kind", "invalid value"},
        BadCase{"object F: TPanelForm\n  Options = [woA, woZ]\nend\n", 2, "Options", "invalid set member"},
        BadCase{"object F: TPanelForm\n  Active = Yes\nend\n", 2, "Active", "True or False"},
        BadCase{"object F: TPanelForm\n  OnChange = Missing\nend\n", 2, "OnChange", "not found"},
        BadCase{"object F: TPanelForm\n  OnChange = WrongShape\nend\n", 2, "OnChange", "does not match"},
        BadCase{"object F: TPanelForm\n  object Top: TWidget\n    Buddy = Nobody\n  end\nend\n", 3, "Top.Buddy", "unresolved"},
        BadCase{"object F: TPanelForm\n  object Top: TNoSuchClass\n  end\nend\n", 2, "Top", "not found"},
        BadCase{"object F: TPanelForm\n  object Top: TWidget\n  end\n  object Top: TWidget\n  end\nend\n", 4, "Top", "already exists"},
        BadCase{"object F: TPanelForm\n  object Top: TWidget\n    Caption = 'open\n  end\nend\n", 3, "", "unterminated"},
        BadCase{"object F: TPanelForm\n  object Top: TWidget\n    Count = 1\n", 4, "Top", "'end' expected"},
        BadCase{"object F: TMenuHostless\nend\n", 1, "", "does not match"},
        BadCase{"object F: TPanelForm\n  Font = 3\nend\n", 2, "Font", "object property"},
        BadCase{"object F: TPanelForm\n  object Top: TWidget\n    object S: TSharedModule\n    end\n  end\nend\n", 3, "S", "cannot be placed"},
        BadCase{"object F: TPanelForm\n  object A: TWidget\n    Count = 1\n  end\n  Speed = [x]\nend\n", 5, "Speed", "number expected"}));

TEST(StreamingTest, DeepNestingIsRefused) {
  std::string text = "object F: TPanelForm\n";
  // No end lines are added, so each object opens inside the one before it, down to W199 at 200
  // levels below the root.
  for (int i = 0; i < 200; ++i) text += "object W" + std::to_string(i) + ": TWidget\n";
  auto* form = new TPanelForm(nullptr);
  EXPECT_THROW(ReadComponentResText(text, "Deep", form), EReadError);
  // The widgets created before the error are gone again.
  EXPECT_EQ(form->ComponentCount(), 0);
  form->Free();
}

TEST(StreamingTest, WriterLeavesDefaultsOutAndReadsBack) {
  auto* form = new TPanelForm(nullptr);
  ReadComponentResText(kGood, "Good", form);
  std::string text = WriteComponentResText(form);
  // Count of Top is 5 (not its stored default 0), so it is written; Speed of Bottom is the
  // default and is not.
  EXPECT_NE(text.find("object Top: TWidget"), std::string::npos) << text;
  EXPECT_NE(text.find("Kind = wkRound"), std::string::npos) << text;
  EXPECT_NE(text.find("Options = [woA, woC]"), std::string::npos) << text;
  EXPECT_NE(text.find("Font.Name = 'Bold'"), std::string::npos) << text;
  EXPECT_NE(text.find("OnChange = Changed"), std::string::npos) << text;
  EXPECT_NE(text.find("Color = clRed"), std::string::npos) << text;
  // Inner's Active is True and the others hold the default, so False has no reason to appear
  // anywhere.
  EXPECT_EQ(text.find("Active = False"), std::string::npos) << text;

  auto* copy = new TPanelForm(nullptr);
  ReadComponentResText(text, "Copy", copy);
  // Comparing whole texts also covers the properties that the searches above do not name.
  EXPECT_EQ(WriteComponentResText(copy), text);
  EXPECT_EQ(copy->Caption(), form->Caption());
  copy->Free();
  form->Free();
}

namespace {

// A property with a stored rule: written only while the rule says so.
class TStoredProbe : public TComponent {
  RZ_DECLARE_CLASS(TStoredProbe)
 public:
  using TComponent::TComponent;
  int32_t Level() const { return FLevel; }
  void SetLevel(int32_t V) { FLevel = V; }
  bool keep = true;

 private:
  int32_t FLevel = 0;
};
RZ_IMPLEMENT_CLASS(TStoredProbe, TComponent) {
  // The rule is asked for the object being written and works on top of the default: a value is
  // written if it differs from 0 and keep is true.
  B.Prop("Level", &TStoredProbe::Level, &TStoredProbe::SetLevel).Default(0).Stored([](const TObject* O) {
    return static_cast<const TStoredProbe*>(O)->keep;
  });
}

TEST(Streaming, StoredRuleLeavesAPropertyOut) {
  // Lives on the stack, so it gets no owner that would try to delete it.
  TStoredProbe p(nullptr);
  p.SetName(u"P");
  // 5 differs from the default, so when Level is missing later, only the rule can be the cause.
  p.SetLevel(5);
  EXPECT_NE(WriteComponentResText(&p).find("Level = 5"), std::string::npos);
  p.keep = false;
  EXPECT_EQ(WriteComponentResText(&p).find("Level"), std::string::npos);
  // Reading is not affected by the rule.
  ReadComponentResText("object P: TStoredProbe\n  Level = 7\nend\n", "Stored", &p);
  EXPECT_EQ(p.Level(), 7);
  RegisterClasses<TStoredProbe>();
  EXPECT_EQ(FindClass("TStoredProbe"), &TStoredProbe::StaticClass());
}

}  // namespace
