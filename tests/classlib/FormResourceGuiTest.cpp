/*
 * Reads forms and a data module from resources and checks what the reader leaves in them: bound
 * fields and handlers, property values and defaults, resolved references, tab order, layout and
 * events. The published classes hold the pointers and counters that the reader and the event
 * handlers fill in, and the tests look at these after Create returns. Resources registered by a
 * test live in a table shared by the process, so each of those tests registers its names again at
 * the end.
 */
#include <gtest/gtest.h>

#include "GuiSupport.h"
#include "classlib/Streaming.h"

using namespace rz;
using rzt::Pump;

namespace rz {

// The shape of a plug-in's editor form: published fields and handlers named in its resource.
class TTestEditorForm : public TForm {
  RZ_DECLARE_CLASS(TTestEditorForm)
 public:
  explicit TTestEditorForm(TComponent* Owner) : TForm(Owner) {}
  TTestBox* Memo = nullptr;
  TTestBox* Bar = nullptr;
  TTestBox* Btn = nullptr;
  int created = 0, resized = 0, clicked = 0, undone = 0;
  // TTestBox starts loadedOrder at -1 and Loaded() gives it 0 or more, so true here means that
  // Memo was bound, had its Loaded() call and had left the loading state when OnCreate fired.
  bool loadedBeforeCreate = false;
  void FormCreate(TObject*) {
    ++created;
    loadedBeforeCreate = Memo && Memo->loadedOrder >= 0 && !Memo->IsLoading();
  }
  // Bar and Btn are used without a null check, so both fields must be bound before the first
  // resize event. In a form 350 wide with the bar from 0 to 327, the button gets left 327 and
  // width 23.
  void FormResize(TObject*) {
    ++resized;
    // The button takes the strip right of the bar.
    Btn->SetBounds(Bar->Left() + Bar->Width(), Bar->Top(), Width() - (Bar->Left() + Bar->Width()), Bar->Height());
  }
  void BtnClick(TObject*) { ++clicked; }
  void UndoClick(TObject*) { ++undone; }
};

// The strings are what a resource is matched against: an object's name picks the field and an
// event's value picks the method. Renaming a member in C++ alone changes nothing for the resource,
// but changing a string here breaks the binding.
RZ_IMPLEMENT_CLASS(TTestEditorForm, TForm) {
  B.Field("Memo", &TTestEditorForm::Memo);
  B.Field("Bar", &TTestEditorForm::Bar);
  B.Field("Btn", &TTestEditorForm::Btn);
  B.Method("FormCreate", &TTestEditorForm::FormCreate);
  B.Method("FormResize", &TTestEditorForm::FormResize);
  B.Method("BtnClick", &TTestEditorForm::BtnClick);
  B.Method("UndoClick", &TTestEditorForm::UndoClick);
}

// Serves two tests that register different texts under the one name BrokenForm, first one that
// must fail to read, then one that must load.
class TBrokenForm : public TForm {
  RZ_DECLARE_CLASS(TBrokenForm)
 public:
  explicit TBrokenForm(TComponent* Owner) : TForm(Owner) {}
  TTestBox* Memo = nullptr;
};
RZ_IMPLEMENT_CLASS(TBrokenForm, TForm) { B.Field("Memo", &TBrokenForm::Memo); }

}  // namespace rz

TEST(FormResourceTest, EditorFormReadFromItsCompiledResource) {
  // The resource is found from the class name, here the same name without its leading T. The names
  // registered by the later tests follow the same pattern.
  ASSERT_EQ(FindFormResourceForClass("TTestEditorForm"), "TestEditorForm");
  auto* f = Create<TTestEditorForm>(nullptr);
  // Fatal checks, because everything below dereferences these three fields.
  ASSERT_NE(f->Memo, nullptr);
  ASSERT_NE(f->Bar, nullptr);
  ASSERT_NE(f->Btn, nullptr);
  EXPECT_EQ(f->created, 1);
  EXPECT_TRUE(f->loadedBeforeCreate);  // OnCreate after the whole tree was loaded
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(f->BorderStyle(), bsNone);
  EXPECT_EQ(f->Caption(), u"SynthForm");
  EXPECT_EQ(f->Color(), 0xD5D1CC);
  EXPECT_EQ(f->ClientWidth(), 297);
  EXPECT_EQ(f->ClientHeight(), 211);

  // Nested properties and sets.
  EXPECT_EQ(f->Bar->Margins()->Right(), 23);
  EXPECT_EQ(f->Bar->Margins()->Left(), 0);
  EXPECT_EQ(f->Memo->Font()->Height(), -13);
  EXPECT_EQ(f->Memo->Font()->Name(), u"P_NormalLight");
  EXPECT_FALSE(f->Memo->ParentFont());
  EXPECT_EQ(f->Memo->Touch()->InteractiveGestures(), igZoom | igPan);
  EXPECT_FALSE(f->Memo->Touch()->ParentTabletOptions());
  EXPECT_EQ(f->Memo->Flags(), 0b011);
  EXPECT_DOUBLE_EQ(f->Memo->Ratio(), 0.75);
  EXPECT_TRUE(f->Memo->modeSetWhileLoading);  // setters see the loading state
  EXPECT_EQ(f->Memo->Label(), u"page");
  // Defaults: what the resource leaves out keeps the constructor's value.
  EXPECT_EQ(f->Btn->Label(), u"none");
  EXPECT_EQ(f->Btn->Mode(), tmView);
  EXPECT_EQ(f->Btn->Margins()->Right(), 3);
  EXPECT_EQ(f->Btn->Tag(), -1);
  EXPECT_EQ(f->Btn->Cursor(), crHandPoint);
  // Parent colour from the form, references resolved, tab order fixed after reading.
  EXPECT_TRUE(f->Bar->ParentColor());
  EXPECT_EQ(f->Bar->Color(), 0xD5D1CC);
  ASSERT_NE(f->Bar->PopupMenu(), nullptr);
  EXPECT_EQ(f->Bar->PopupMenu()->Items()->Count(), 1);
  EXPECT_EQ(f->Bar->TabOrder(), 0);
  EXPECT_EQ(f->Memo->TabOrder(), 1);
  // Loaded order is reading order.
  EXPECT_LT(f->Bar->loadedOrder, f->Memo->loadedOrder);
  EXPECT_LT(f->Memo->loadedOrder, f->Btn->loadedOrder);

  // Layout after loading, and the resize handler bound by name.
  EXPECT_EQ(f->Memo->BoundsRect(), Rect(0, 0, 297, 192));
  // The client area is 297 by 211. The bar is 19 high at the bottom, so its top is 211 - 19 = 192,
  // and its right margin of 23 ends it at 297 - 23 = 274. The memo gets the 192 rows above.
  EXPECT_EQ(f->Bar->BoundsRect(), Rect(0, 192, 274, 211));
  HWND host = rzt::MakeHostWindow();
  f->SetParentWindow(host);
  f->Show();
  Pump();
  f->SetClientSize(350, 250);
  Pump();
  EXPECT_GT(f->resized, 0);
  // The same sums at the new size: 250 - 19 = 231 and 350 - 23 = 327. The button's strip of 23
  // comes from FormResize, so its rectangle also shows that the handler ran after the bar had been
  // laid out.
  EXPECT_EQ(f->Bar->BoundsRect(), Rect(0, 231, 327, 250));
  EXPECT_EQ(f->Btn->BoundsRect(), Rect(327, 231, 350, 250));

  // Events: the button's click handler and the menu item's shortcut.
  SendMessageW(f->Btn->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, rzt::At(2, 2));
  SendMessageW(f->Btn->Handle(), WM_LBUTTONUP, 0, rzt::At(2, 2));
  EXPECT_EQ(f->clicked, 1);
  f->Bar->SetFocus();
  // WM_KEYDOWN names only the Z key. Ctrl has to come from the thread's keyboard state, which is
  // cleared straight after so that no later input is taken with Ctrl held.
  rzt::SetKeys({VK_CONTROL});
  SendMessageW(f->Bar->Handle(), WM_KEYDOWN, 'Z', 0);
  rzt::SetKeys({});
  EXPECT_EQ(f->undone, 1);

  // The text of the form reads back the same.
  auto* again = new TTestEditorForm(nullptr);
  // A new box has a right margin of 3 and no flags, so 23 and 0b011 in the copy can only have come
  // through the text.
  ReadComponentResText(WriteComponentResText(f), "copy", again);
  EXPECT_EQ(again->Bar->Margins()->Right(), 23);
  EXPECT_EQ(again->Memo->Flags(), 0b011);
  again->Free();
  // The form goes before the host, since destroying the host would take the form's child window
  // with it.
  f->Free();
  DestroyWindow(host);
}

TEST(FormResourceTest, MalformedResourceRaisesAndLeavesNothing) {
  // The misspelt Rigth stands on the fifth line, which gives the line number and the property path
  // expected in the error. The array is static, so its bytes outlast the test body.
  static const char text[] =
      "object BrokenForm: TBrokenForm\n"
      "  ClientWidth = 200\n"
      "  object Memo: TTestBox\n"
      "    Align = alClient\n"
      "    Margins.Rigth = 4\n"
      "  end\n"
      "end\n";
  RegisterResource("BrokenForm", reinterpret_cast<const unsigned char*>(text), sizeof text - 1);
  // Baselines rather than zeros, so forms or references left from elsewhere do not matter. The
  // failed Create must bring both figures back, as the caller gets no pointer with which to free
  // anything.
  int forms = Screen()->FormCount();
  size_t pending = PendingReferenceCount();
  try {
    Create<TBrokenForm>(nullptr);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Resource(), "BrokenForm");
    EXPECT_EQ(e.Line(), 5);
    EXPECT_EQ(e.Property(), "Memo.Margins.Rigth");
    EXPECT_NE(std::string(e.what()).find("BrokenForm(5)"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Screen()->FormCount(), forms);
  EXPECT_EQ(PendingReferenceCount(), pending);
  EXPECT_EQ(FindGlobalRoot(u"BrokenForm"), nullptr);
  // Replaces the malformed text, so that it does not stay registered under a name another test
  // uses.
  RegisterResource("BrokenForm", reinterpret_cast<const unsigned char*>(""), 0);
}

namespace rz {

// The notebook's arrangement: a shared module made by the first form's OnCreate holds the menu
// that every form's selector refers to as Module.Menu.
class TSharedMenus : public TDataModule {
  RZ_DECLARE_CLASS(TSharedMenus)
 public:
  explicit TSharedMenus(TComponent* Owner) : TDataModule(Owner) {}
  TPopupMenu* WheelMenu = nullptr;
  int created = 0, popups = 0;
  void DataModuleCreate(TObject*) { ++created; }
  void WheelMenuPopup(TObject*) { ++popups; }
};
RZ_IMPLEMENT_CLASS(TSharedMenus, TDataModule) {
  B.Field("WheelMenu", &TSharedMenus::WheelMenu);
  B.Method("DataModuleCreate", &TSharedMenus::DataModuleCreate);
  B.Method("WheelMenuPopup", &TSharedMenus::WheelMenuPopup);
}

// Made by the first page form and shared by the later ones. It must be null again after the module
// is freed, or the next form would skip making one.
TSharedMenus* gShared = nullptr;

class TPageForm : public TForm {
  RZ_DECLARE_CLASS(TPageForm)
 public:
  explicit TPageForm(TComponent* Owner) : TForm(Owner) {}
  TTestBox* Sel = nullptr;
  void FormCreate(TObject*) {
    if (!gShared) gShared = Create<TSharedMenus>(nullptr);
  }
};
RZ_IMPLEMENT_CLASS(TPageForm, TForm) {
  B.Field("Sel", &TPageForm::Sel);
  B.Method("FormCreate", &TPageForm::FormCreate);
}

}  // namespace rz

TEST(FormResourceTest, ReferenceToAModuleMadeLater) {
  static const char formText[] =
      "object PageForm: TPageForm\n"
      "  BorderStyle = bsNone\n"
      "  OnCreate = FormCreate\n"
      "  object Sel: TTestBox\n"
      "    PopupMenu = SharedMenus.WheelMenu\n"
      "  end\n"
      "end\n";
  static const char moduleText[] =
      "object SharedMenus: TSharedMenus\n"
      "  OnCreate = DataModuleCreate\n"
      "  object WheelMenu: TPopupMenu\n"
      "    AutoPopup = False\n"
      "    Left = 24\n"
      "    OnPopup = WheelMenuPopup\n"
      "  end\n"
      "end\n";
  RegisterResource("PageForm", reinterpret_cast<const unsigned char*>(formText), sizeof formText - 1);
  RegisterResource("SharedMenus", reinterpret_cast<const unsigned char*>(moduleText), sizeof moduleText - 1);
  // The first form reads SharedMenus.WheelMenu before any such module exists, so the reference has
  // to wait until FormCreate makes the module. The second form finds the module already there.
  // Both must end at the same menu, with nothing pending.
  auto* a = Create<TPageForm>(nullptr);
  auto* b = Create<TPageForm>(nullptr);
  ASSERT_NE(gShared, nullptr);
  EXPECT_EQ(gShared->created, 1);
  ASSERT_NE(gShared->WheelMenu, nullptr);
  EXPECT_EQ(gShared->WheelMenu->DesignLeft(), 24);
  EXPECT_EQ(a->Sel->PopupMenu(), gShared->WheelMenu);
  EXPECT_EQ(b->Sel->PopupMenu(), gShared->WheelMenu);
  EXPECT_EQ(PendingReferenceCount(), 0u);
  // AutoPopup is False in the resource, yet a direct call to Popup must still raise OnPopup.
  gShared->WheelMenu->Popup(0, 0);
  EXPECT_EQ(gShared->popups, 1);
  FreeAndNil(gShared);
  EXPECT_EQ(a->Sel->PopupMenu(), nullptr);  // free notification across roots
  a->Free();
  b->Free();
  RegisterResource("PageForm", reinterpret_cast<const unsigned char*>(""), 0);
  RegisterResource("SharedMenus", reinterpret_cast<const unsigned char*>(""), 0);
}

TEST(FormResourceTest, TabOrderAppliesAfterReadingWhateverTheOrderOfChildren) {
  // C is read first and asks for place 2 while it is still the only child. Applied at once, that
  // number could not hold, so the orders must be settled after all three children exist.
  static const char text[] =
      "object BrokenForm: TBrokenForm\n"
      "  object C: TTestBox\n    TabOrder = 2\n  end\n"
      "  object A: TTestBox\n    TabOrder = 0\n  end\n"
      "  object Memo: TTestBox\n    TabOrder = 1\n  end\n"
      "end\n";
  RegisterResource("BrokenForm", reinterpret_cast<const unsigned char*>(text), sizeof text - 1);
  auto* f = Create<TBrokenForm>(nullptr);
  // Only Memo has a published field, so A and C can be reached only by their component names.
  auto tab = [&](const char16_t* n) { return static_cast<TWinControl*>(f->FindComponent(n))->TabOrder(); };
  EXPECT_EQ(tab(u"A"), 0);
  EXPECT_EQ(tab(u"Memo"), 1);
  EXPECT_EQ(tab(u"C"), 2);
  f->Free();
  RegisterResource("BrokenForm", reinterpret_cast<const unsigned char*>(""), 0);
}
