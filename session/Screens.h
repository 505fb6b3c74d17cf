#pragma once
// The screens and pop-ups the lobby opens by type. A screen that does not
// exist yet is named here all the same: the navigator answers "Not Ready
// Yet" for it until its builder registers one.
class RegisterPanel;
class MainPanel;
class GameModePanel;
class LeaderPanel;
class ProfilePanel;
class SettingsPanel;
class TutorialGamePanel;
class PassPanel;
class ShopPanel;
class BankPanel;
class HowToPanel;
class InfoPanel;
class PrivacyPanel;
class TermsPanel;
class GamePanel;
class WheelPanel;

class PopUpConPanel;
class PopUpNoticePanel;
class PopUpConnectionLostPanel;
class LoadingScreenPanel;
class PopUpContinuePanel;
class PopUpRateUs;
class PopUpFriendsPanel;
class PopUpInviteGamePanel;
class PopUpLevelUpPanel;
class PopUpCultLevelUpPanel;
class PopUpDailyGameRewards;
class WheelAds;
class PopUpQuest;
class PopUpProfilePanel;
class PopUpNews;
