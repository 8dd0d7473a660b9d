// Form resources come from files we ship, but the reader must hold against any bytes: no crash,
// no hang, bounded memory, and after an error nothing of the read is left. A text that reads
// must write back into a text that reads to the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "classlib/Menus.h"
#include "classlib/Streaming.h"
#include "classlib/StringList.h"
#include "classlib/TypInfo.h"

namespace rz {

// Reached through TFuzzNode's Sub property, so that input can set values inside a nested object.
class TFuzzSub : public TPersistent {
  RZ_DECLARE_CLASS(TFuzzSub)
 public:
  int32_t Size = 0;
  std::u16string Name;
};
// The defaults declared here equal the member initialisers. If they differed, a value left out of
// the text as a default would come back changed.
RZ_IMPLEMENT_CLASS(TFuzzSub, TPersistent) {
  B.Prop("Size", [](const TFuzzSub* s) { return s->Size; }, [](TFuzzSub* s, int32_t v) { s->Size = v; }).Default(0);
  B.Prop("Name", [](const TFuzzSub* s) { return s->Name; }, [](TFuzzSub* s, const std::u16string& v) { s->Name = v; }).DefaultS(u"");
}

// Publishes many kinds of property, from numbers, enum and set to a nested object, string list,
// component link and event, so input can reach the reader's handling of each. Parent and Kids are
// plain pointers that SetParentComponent keeps in step.
class TFuzzNode : public TComponent {
  RZ_DECLARE_CLASS(TFuzzNode)
 public:
  explicit TFuzzNode(TComponent* O) : TComponent(O) {}
  ~TFuzzNode() override {
    RunDestruction();
    // Leaves the parent's list, then turns the children out. Each call erases one child from Kids,
    // so the loop ends and no child keeps a pointer to this node.
    SetParentComponent(nullptr);
    while (!Kids.empty()) Kids.back()->SetParentComponent(nullptr);
  }
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return Parent; }
  void SetParentComponent(TComponent* V) override {
    // Detached before the type check, so a refused parent leaves the node with no parent and in
    // nobody's list.
    if (Parent) std::erase(Parent->Kids, this);
    Parent = nullptr;
    if (!V) return;
    auto* n = dynamic_cast<TFuzzNode*>(V);
    if (!n) throw EComponentError("nodes go into nodes");
    Parent = n;
    n->Kids.push_back(this);
  }
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    // The other half of SetLink's FreeNotification: the link is cleared when its target goes away,
    // so it does not dangle.
    if (Op == opRemove && C == Link) Link = nullptr;
  }
  void SetLink(TComponent* C) {
    Link = C;
    if (C) C->FreeNotification(this);
  }
  void Poke(TObject*) {}
  int32_t Count = 0;
  double Speed = 0;
  bool On = false;
  int32_t Kind = 0;
  uint32_t Opts = 0;
  std::u16string Text;
  TFuzzSub Sub;
  TStringList Lines;
  TComponent* Link = nullptr;
  TNotifyEvent OnPoke;
  TFuzzNode* Parent = nullptr;
  std::vector<TFuzzNode*> Kids;
};

RZ_IMPLEMENT_CLASS(TFuzzNode, TComponent) {
  B.Prop("Count", [](const TFuzzNode* n) { return n->Count; }, [](TFuzzNode* n, int32_t v) { n->Count = v; }).Default(0);
  B.Prop("Speed", [](const TFuzzNode* n) { return n->Speed; }, [](TFuzzNode* n, double v) { n->Speed = v; }).DefaultF(0);
  B.Prop("On", [](const TFuzzNode* n) { return n->On; }, [](TFuzzNode* n, bool v) { n->On = v; }).Default(0);
  B.Enum("Kind", [](const TFuzzNode* n) { return n->Kind; }, [](TFuzzNode* n, int32_t v) { n->Kind = v; }, {"kA", "kB", "kC"}).Default(0);
  B.Set("Opts", [](const TFuzzNode* n) { return n->Opts; }, [](TFuzzNode* n, uint32_t v) { n->Opts = v; }, {"oA", "oB", "oC", "oD"}).Default(0);
  B.Prop("Text", [](const TFuzzNode* n) { return n->Text; }, [](TFuzzNode* n, const std::u16string& v) { n->Text = v; }).DefaultS(u"");
  B.Object("Sub", [](TFuzzNode* n) { return &n->Sub; });
  B.Strings("Lines", [](TFuzzNode* n) { return &n->Lines; });
  B.Component("Link", [](const TFuzzNode* n) { return n->Link; }, &TFuzzNode::SetLink);
  B.Event("OnPoke", &TFuzzNode::OnPoke);
  // Gives an OnPoke entry in the text a method name to refer to.
  B.Method("Poke", &TFuzzNode::Poke);
}

}  // namespace rz

// Reads the input, writes it out, reads that into a second root and writes again. The two written
// texts are compared, not the input, whose layout may differ from the writer's.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace rz;
  // Touches the classes once, before the first read, so that their names can be found in the text.
  static const bool registered = [] {
    TMenuItem::StaticClass();
    TPopupMenu::StaticClass();
    TFuzzNode::StaticClass();
    return true;
  }();
  (void)registered;
  if (Size > 64 * 1024) return 0;
  std::string_view text(reinterpret_cast<const char*>(Data), Size);
  auto* root = new TFuzzNode(nullptr);
  bool ok = true;
  try {
    // Only EReadError counts as a refusal; another exception type escapes and ends the run as a
    // failure.
    ReadComponentResText(text, "fuzz", root);
  } catch (const EReadError&) {
    ok = false;
  }
  if (!ok && root->ComponentCount() != 0) std::abort();  // an error leaves nothing behind
  if (ok) {
    std::string once = WriteComponentResText(root);
    auto* again = new TFuzzNode(nullptr);
    try {
      ReadComponentResText(once, "again", again);
    } catch (const EReadError&) {
      std::abort();  // what we wrote must read
    }
    if (WriteComponentResText(again) != once) std::abort();
    again->Free();
  }
  root->Free();
  if (PendingReferenceCount() != 0) {
    // References to other roots wait only while their holder lives.
    std::abort();
  }
  return 0;
}
