#pragma once
// The match controller, on the object tagged "gameManage": the level tables, the match setup
// (rivals at walk points, the player's horde), the reports that end the match (rival destroyed,
// horde lost, coins earned), the end panels, the match buttons and the two skills.
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/text.h"

namespace horde {

class btnLock;
class player;

class gameManage : public Component {
 public:
  std::vector<std::string> zombieColor;  // rival skin textures, in the order rivals take them
  std::vector<int> enemyCountLevel;      // rivals per level
  int enemyCountTemp = 0;                // rivals still alive
  std::vector<int> zombieCountLevel;     // base zombie count of a rival per level (scene)
  CompRef<Text> levelText;
  std::vector<ObjectRef> zombieObj;  // zombie kind templates, by kind index
  CompRef<player> playerScript;
  ObjectRef gameWinUI;
  ObjectRef gameLoseUI;
  CompRef<Text> showText;  // kill message
  CompRef<Text> coinText;
  std::vector<int> rewardLevel;  // coins for winning each level
  CompRef<Text> rewardText;
  std::vector<std::string> enemyName;  // rival leader names
  ObjectRef nameInUI;                  // template of one entry of the rival name list
  float btnRecoverCD = 0;
  float btnAddZombieCD = 0;
  ObjectRef controlTis;  // first-level hints, may be absent
  ObjectRef playTis;
  int level = 0;
  int levelTempZombieCount = 0;
  int levelTempEnemyCount = 0;
  bool btnRecoverDO = true;
  bool btnAddZombieDO = true;
  int coinCount = 0;  // balance read at the start plus the coins earned in this match

  enum class Outcome { None, Won, Lost };

  // Fills the reward, name and rival-count tables.
  void countCheck();
  // A zombie of the player's horde killed a zombie.
  void coinAdd();
  // A rival horde lost its last zombie; `nameText` is its name text.
  void enemyDie(const std::string& nameText);
  // The player's horde has no zombie left.
  void gameLose();

  Task waitShowText();
  Task waitGameWin();
  Task waitGameLose();

  // Match buttons. Restart belongs on the end panels: before the match is decided it is refused
  // with an error line.
  void btnRestart();
  void btnPause();
  void btnResume();
  void btnMain();
  void btnNext();
  // Skills; each button passes its own overlay.
  void btnRecover(CompRef<btnLock> btnL);
  void btnAddZombie(CompRef<btnLock> btnL);

  // The first outcome of the match; later reports of the other (or the same) outcome change
  // nothing stored or shown.
  Outcome outcome() const { return outcome_; }
  // The stored balance read by the setup.
  int coinAtStart() const { return coinAtStart_; }

  void onStart() override;  // the setup
  void onUpdate() override;

  static void describe(ClassBuilder<gameManage>& b);

 private:
  void setup();
  void placeRivals(int rivals, int baseCount);
  // Coins to store at the end: the stored balance now (a host reward may have raised it) plus
  // the coins earned in this match plus `reward`.
  int endBalance(int reward);
  void showEndPanel(const ObjectRef& panel, const char* line);

  Outcome outcome_ = Outcome::None;
  int coinAtStart_ = 0;
};

}  // namespace horde
