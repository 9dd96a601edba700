/*
 * Maps the static skin registry onto the button row and handles choosing and buying. onStart
 * reports wiring problems and corrects the selection, and SelectStyle changes it; both then call
 * refresh and dressPreview so that the display follows Modules::styleSelected. The component keeps
 * no copy of the selection or the unlocked list. The registry should be filled before onStart
 * runs, as the checks there compare against its size.
 */
#include "game/menu/style_shop.h"

#include <algorithm>
#include <string>

#include "engine/store/preference_store.h"
#include "game/menu/main_manage.h"
#include "game/menu/modules.h"
#include "game/menu/style_info.h"

namespace horde {

namespace {

bool unlocked(int index) {
  const auto& list = Modules::listStyleUnlocked;
  return std::find(list.begin(), list.end(), index) != list.end();
}

// Gives 0 while no skins are registered, so SelectStyle then refuses every index.
int skinCount() {
  return Modules::matStyles ? static_cast<int>(Modules::matStyles->size()) : 0;
}

}  // namespace

void styleShop::describe(ClassBuilder<styleShop>& b) {
  b.field("styleButtons", &styleShop::styleButtons)
      .field("styleCostTexts", &styleShop::styleCostTexts)
      .field("shop", &styleShop::shop)
      .op("SelectStyle", &styleShop::SelectStyle);
}

void styleShop::onStart() {
  Log& log = world().log();
  const std::string where = "styleShop on '" + object().path() + "': ";
  if (!shop) log.error(where + "field shop is not set; no skin can be bought or worn");
  if (styleCostTexts.size() < styleButtons.size())
    log.error(where + "field styleCostTexts has " + std::to_string(styleCostTexts.size()) +
              " entries for " + std::to_string(styleButtons.size()) +
              " buttons; the others show no price or lock");
  // Only reports the mismatch; the button stays in the row, and pressing it ends at the range
  // check in SelectStyle.
  for (const CompRef<StyleInfo>& ref : styleButtons)
    if (const StyleInfo* b = ref.get(); b && (b->indexStyle < 0 || b->indexStyle >= skinCount()))
      log.error(where + "button '" + b->object().path() + "' stands for skin " +
                std::to_string(b->indexStyle) + ", but " + std::to_string(skinCount()) +
                " skins are registered");
  // The chosen skin is always an unlocked one (the list may have been loaded anew): else the
  // first unlocked skin that exists, or skin 0.
  if (!unlocked(Modules::styleSelected)) {
    const auto& list = Modules::listStyleUnlocked;
    // Searches in unlock order and skips entries with no material: with 5 skins and the list {7,
    // 2, 4} it picks 2.
    const auto first =
        std::find_if(list.begin(), list.end(), [](int s) { return s >= 0 && s < skinCount(); });
    Modules::styleSelected = first == list.end() ? 0 : *first;
  }
  refresh();
  if (mainManage* m = shop.get()) m->dressPreview();
}

// If two buttons carry the same index, the first in the list sets the price.
StyleInfo* styleShop::buttonFor(int index) const {
  for (const CompRef<StyleInfo>& ref : styleButtons)
    if (StyleInfo* b = ref.get(); b && b->indexStyle == index) return b;
  return nullptr;
}

void styleShop::refresh() {
  for (size_t i = 0; i < styleButtons.size(); ++i) {
    StyleInfo* b = styleButtons[i].get();
    if (!b) continue;
    if (b->indexStyle == Modules::styleSelected)
      b->SetChoose();
    else
      b->SetUnchoose();
    // Labels pair with buttons by position. A button beyond the end of the label list still shows
    // whether it is chosen.
    Text* price = i < styleCostTexts.size() ? styleCostTexts[i].get() : nullptr;
    if (!price) continue;
    const bool locked = !unlocked(b->indexStyle);
    if (SceneObject* lock = price->object().parent()) lock->setActive(locked);
    // An unlocked skin keeps its old label text, which does not show because the label's parent
    // was just made inactive.
    if (locked) price->text = std::to_string(b->costStyle);
  }
}

void styleShop::SelectStyle(int index) {
  World& w = world();
  // Comes before any spending or unlocking, because unlockStyle itself stores whatever index it is
  // given.
  if (index < 0 || index >= skinCount()) {
    w.log().error("styleShop: skin " + std::to_string(index) + " does not exist (" +
                  std::to_string(skinCount()) + " skins registered); nothing is chosen");
    return;
  }
  // May be null: an unlocked skin can still be chosen without it, and only buying and the preview
  // need it.
  mainManage* m = shop.get();
  if (!unlocked(index)) {
    const StyleInfo* b = buttonFor(index);
    // Both the price and the payer must be known before any coins are spent.
    if (!b || !m) {
      w.log().error("styleShop: skin " + std::to_string(index) + " is locked and " +
                    (m ? "no button gives its price" : "field shop is not set") +
                    "; it cannot be bought");
      return;
    }
    // A refused payment ends here, with the unlocked list and the selection unchanged.
    if (!m->spend(b->costStyle)) return;
    // spend() succeeded, so there is a store.
    Modules::unlockStyle(index, *w.service<PreferenceStore>());
  }
  // Reached for a skin owned before as well as for one just bought, so a purchase is also worn at
  // once.
  Modules::styleSelected = index;
  refresh();
  if (m) m->dressPreview();
}

}  // namespace horde
