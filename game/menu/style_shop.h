#pragma once
// The menu's skin row: hears "SelectStyle" from its StyleInfo buttons, chooses an unlocked skin
// or buys a locked one for the button's price, and shows which skin is chosen and which are
// still locked. The chosen skin dresses the shop's preview zombie.
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/text.h"

namespace horde {

class StyleInfo;
class mainManage;

class styleShop : public Component {
 public:
  std::vector<CompRef<StyleInfo>> styleButtons;  // the skin buttons of the row
  // Per button, its price label; the label's parent is the lock shown while the skin is locked.
  std::vector<CompRef<Text>> styleCostTexts;
  CompRef<mainManage> shop;  // the balance, the no-money panel and the preview

  // The receiver of "SelectStyle": an unlocked skin is chosen; a locked one is bought with its
  // button's price (the no-money panel when short), unlocked, saved and chosen.
  void SelectStyle(int index);
  // Every button shows whether its skin is chosen, and its lock and price while locked.
  void refresh();

  void onStart() override;

  static void describe(ClassBuilder<styleShop>& b);

 private:
  StyleInfo* buttonFor(int index) const;
};

}  // namespace horde
