/*
 * Passes two button presses on to UIData, and logs an error if it does not exist.
 */
#include "game/platform/enable_ad.h"

#include "game/platform/ui_data.h"

namespace horde {

void EnableAD::describe(ClassBuilder<EnableAD>& b) {
  b.op("BtnAD", &EnableAD::BtnAD).op("PasueBtnAD", &EnableAD::PasueBtnAD);
}

void EnableAD::BtnAD() {
  UIData* app = UIData::_Instance;
  if (!app) {
    world().log().error("EnableAD: no UIData; no advertisement is requested");
    return;
  }
  // With any Switch value other than 1 the press does nothing and logs nothing.
  if (app->Switch == 1) app->ShowAd();
}

void EnableAD::PasueBtnAD() {
  if (UIData* app = UIData::_Instance)
    app->ShowAdA8();
  else
    world().log().error("EnableAD: no UIData; no advertisement is requested");
}

}  // namespace horde
