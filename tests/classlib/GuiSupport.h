// Helpers for the tests that open real windows: message pumping, a foreign host window, and
// controls that log what reaches them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Forms.h"

namespace rzt {

void Pump();
// Real pointer input through the window server: two rounds of pumping take what it delivered.
void PumpInput();
// Puts the real pointer at (X, Y) with a move of 0, so the window under it hears of it.
void PointerTo(int X, int Y);
void LeftButton(bool Down);
// A plain window of another class, as a host's plug-in window would be.
HWND MakeHostWindow(int W = 400, int H = 300);
// Sets or clears keys in this thread's keyboard state (what GetKeyState reports).
void SetKeys(std::initializer_list<int> Down);
LPARAM At(int X, int Y);

extern std::vector<std::string> gLog;

// A windowless control that logs its mouse traffic.
class TProbe : public rz::TGraphicControl {
 public:
  TProbe(rz::TComponent* Owner, std::string Id) : rz::TGraphicControl(Owner), id(std::move(Id)) {}
  void WndProc(rz::TMessage& M) override;
  std::string id;
  bool solid = true;
  bool lostCapture = false;

 protected:
  void MouseDown(rz::TMouseButton B, rz::TShiftState S, int X, int Y) override;
  void MouseMove(rz::TShiftState S, int X, int Y) override;
  void MouseUp(rz::TMouseButton B, rz::TShiftState S, int X, int Y) override;
};

}  // namespace rzt

namespace rz {
enum TTestMode { tmView, tmEdit };
// A windowed control with the kinds of published properties the toolkit's controls have.
class TTestBox : public TCustomControl {
  RZ_DECLARE_CLASS(TTestBox)
 public:
  explicit TTestBox(TComponent* Owner) : TCustomControl(Owner) { FTabStop = false; }
  void WndProc(TMessage& M) override;
  const std::u16string& Label() const { return FLabel; }
  void SetLabel(const std::u16string& V) { FLabel = V; }
  TTestMode Mode() const { return FMode; }
  void SetMode(TTestMode V) {
    FMode = V;
    modeSetWhileLoading = IsLoading();
  }
  uint8_t Flags() const { return FFlags; }
  void SetFlags(uint8_t V) { FFlags = V; }
  double Ratio() const { return FRatio; }
  void SetRatio(double V) { FRatio = V; }
  void Loaded() override;
  uint32_t dlgCode = 0;
  std::vector<std::string> keys;
  bool modeSetWhileLoading = false;
  int loadedOrder = -1;

 protected:
  void KeyDown(uint16_t& Key, TShiftState Shift) override;

 private:
  std::u16string FLabel = u"none";
  TTestMode FMode = tmView;
  uint8_t FFlags = 0;
  double FRatio = 1.0;
};
}  // namespace rz
