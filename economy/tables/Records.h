#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The cosmetic records supplied with the client's content. Plain data: the
// catalogue the server sends names them only by kind letter and index, so
// everything the player sees of an item (names, pictures, models) lives here.
namespace economy {

// A sprite id. The window draws content/sprites/<id>.png when it exists and a
// generated placeholder otherwise; an empty id means "no picture".
using Sprite = std::string;

enum class RoleTeam : std::uint8_t {
    NONE,  // the face-down card belongs to no camp
    GOOD,  // roles 4 to 9
    BAD,   // roles 1 to 3
};

struct Role {
    std::string RoleName;
    Sprite RoleImage;
    std::string RoleHint;
    economy::RoleTeam RoleTeam = economy::RoleTeam::NONE;

    // Text key of the role's description; the screen looks it up in the
    // current language.
    std::string RoleInfoKey() const { return "IDS_" + RoleName + "INFO"; }
};

struct RoleCard {
    std::string RoleName;
    Sprite RoleCardImage;
    economy::RoleTeam RoleTeam = economy::RoleTeam::NONE;

    std::string RoleInfoKey() const { return "IDS_" + RoleName + "INFO"; }
};

struct Pack {
    std::string PackName;
    std::uint8_t PackID = 0;
    Sprite Banner;
    Sprite Texture;
};

struct Mask {
    std::string MaskName;
    char16_t Rank = u'C';
    // Model id of the 3D mask; the window shows the mask's picture turning in
    // its place until models exist.
    std::string MaskFBX;
    // Written at run time by the mask renderer only; never in the data files.
    Sprite TextureRaw;
    Sprite Texture;
    bool isGold = false;
};

struct Tomb {
    std::string TombName;
    char16_t Rank = u'C';
    std::string TombFBX;
    Sprite TextureRaw;  // run time only, like Mask::TextureRaw
    Sprite Texture;
};

// One record serves two kinds: a frame item shows FrameOut, a background item
// FrameBack.
struct Frame {
    std::string FrameName;
    std::uint8_t FrameID = 0;
    char16_t Rank = u'C';
    Sprite FrameBack;
    Sprite FrameOut;
    Sprite ShopBG;
    Sprite ShopFR;
};

struct Emote {
    std::string EmoteName;
    Sprite EmoteImg;
};

struct EmotePack {
    std::string PackName;
    std::uint8_t PackID = 0;
    Sprite Banner;
    Sprite Texture;
    std::vector<Emote> Emotes;
};

// A chalice offer.
struct Boost {
    std::string PackName;
    std::uint8_t PackID = 0;
    Sprite Banner;
    Sprite Texture;
};

struct Gift {
    std::uint8_t giftID = 0;
    std::string giftName;
    Sprite texture;
    std::int32_t price = 0;
};

// A coin bundle: `count` coins for `price` gems.
struct Coin {
    Sprite coinImg;
    Sprite coinImgPopUp;
    std::int32_t count = 0;
    std::int32_t price = 0;
};

// A gem bundle sold through the store; its product id ends in "gem" + count.
struct Gem {
    Sprite gemImg;
    Sprite gemImgPopUp;
    std::int32_t count = 0;
};

struct PassCultSeason {
    Sprite MainLogo;
    Sprite PageLogo;
    // One reward picture per level of the season.
    std::vector<Sprite> PassCult;
};

}  // namespace economy
