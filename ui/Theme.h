#pragma once
// The look of the client in one place: colours by the role they play, the
// text sizes, the spacings and the button styles. Screens take every number of
// their look from here, so a new look is a change to this file alone.
//
// The protocol's own tables (the seat colours, and the scheme tints and result
// tints the match protocol names by number) are not choices of look: the seat
// colours stay with the protocol, the tints are kept here under their
// protocol meaning so the screens that use them hold no literal.
#include <array>

#include "engine/ui/Node.h"

namespace ui {

// How a button looks. The caption is a child text node inset from the face.
struct ButtonStyle {
    Color face;
    Color caption{1, 1, 1, 1};
    float fontSize = 44;
    Vec2 captionInset{20, 10};  // the caption is the face less this
};

struct Palette {
    // Controls.
    Color buttonPrimary = Color::FromBytes(90, 70, 140);
    Color buttonSecondary = Color::FromBytes(60, 50, 80);  // the match screen's small buttons
    Color buttonStepper = Color::FromBytes(70, 60, 100);   // the arrows of a chooser
    Color buttonDanger = Color::FromBytes(140, 60, 70);
    Color signInGoogle = Color::FromBytes(220, 220, 220);
    Color signInFacebook = Color::FromBytes(59, 89, 152);
    Color signInApple = Color::FromBytes(10, 10, 10);
    // A control drawn only as its tap area.
    Color invisible{1, 1, 1, 0};

    // Surfaces, darkest first.
    Color sceneBackground = Color::FromBytes(24, 20, 32);
    Color screenBackground = Color::FromBytes(30, 26, 40);
    Color panelDark = Color::FromBytes(40, 36, 48);
    Color panelList = Color::FromBytes(60, 54, 72);
    Color rowBackground = Color::FromBytes(50, 44, 62);
    Color rowOwn = Color::FromBytes(90, 70, 140);  // the player's own row in a ranking
    // A pop-up is opaque; what lies behind it is dimmed by a black backdrop.
    Color popUpBase{1, 1, 1, 1};
    Color backdrop{0, 0, 0, 1};  // its alpha is the pop-up's dimming

    // Bars.
    Color barTrack = Color::FromBytes(20, 18, 26);
    Color barLevel = Color::FromBytes(120, 200, 90);
    Color meterTrack = Color::FromBytes(40, 40, 48);
    Color meterMicrophone = Color::FromBytes(90, 200, 120);

    // Text.
    Color textOnDark{1, 1, 1, 1};
    Color textOnLight = Color::FromBytes(40, 40, 48);
    // Light enough to keep 4.5:1 on the darkest panels.
    Color textWarning = Color::FromBytes(255, 96, 96);
    // The two inks of an outline (a name in its seat colour): each glyph gets
    // the one that stands out from its own colour. Black and white, since
    // nothing lighter or darker is left for the ten seat colours between them.
    Color outlineDark{0, 0, 0, 1};
    Color outlineLight{1, 1, 1, 1};

    // The match table.
    Color seatFront = Color::FromBytes(40, 36, 52);
    Color seatBack = Color::FromBytes(30, 26, 40);
    Color seatShade{0, 0, 0, 0.55f};  // over a disconnected or dead player
    Color seatStrip{1, 1, 1, 1};      // the colour strip before it takes the seat colour
    Color seatEmpty{1, 1, 1, 1};
    Color seatEmptyOpen{1, 1, 1, 60 / 255.0f};  // the marker of a seat that is being filled
    // The plate under a seat's number or a name, so either reads on any table
    // tint; the number tells seats apart without their colour.
    Color seatPlate = Color::FromBytes(16, 14, 22, 230);
    Color seatPlateText{1, 1, 1, 1};
    // The action buttons on a seat: the one or two choices, and the second of two.
    Color actionPrimary = Color::FromBytes(170, 40, 50);
    Color actionAlternative = Color::FromBytes(40, 60, 170);
    Color demonMark = Color::FromBytes(217, 26, 42);
    Color microphoneMuted = Color::FromBytes(100, 100, 100, 150);
    Color chatPanel = Color::FromBytes(50, 44, 64);
    Color chatButtonShade{0, 0, 0, 0.6f};
    Color chatFrame = Color::FromBytes(40, 36, 52);  // around the log, dark as the table's panels
    Color chatLog = Color::FromBytes(28, 24, 36);    // the log's panel: light text on dark
    Color chatText = Color::FromBytes(236, 234, 242);
    Color chatInputBar = Color::FromBytes(20, 20, 24);
    // The match's colour schemes, by the protocol's tint number, and the fixed
    // background of the role-assigning scheme.
    std::array<Color, 6> schemeTints = {
        Color::FromBytes(255, 255, 255), Color::FromBytes(21, 253, 129),
        Color::FromBytes(194, 0, 251),   Color::FromBytes(50, 50, 50),
        Color::FromBytes(255, 0, 84),    Color::FromBytes(255, 222, 0),
    };
    Color schemeAqua = Color::FromBytes(171, 210, 239);
    // The result pop-up, won and lost.
    // Deep enough for the white caption to keep 4.5:1.
    Color resultWinClose = Color::FromBytes(20, 128, 70);
    Color resultLoseClose = Color::FromBytes(196, 52, 46);
    // Deep enough to read on the light face of the won pop-up.
    Color resultWinExp = Color::FromBytes(36, 112, 66);
    Color resultLoseExp = Color::FromBytes(145, 77, 74);
    Color resultWinTitle = Color::FromBytes(51, 67, 56);
    Color resultLoseTitle = Color::FromBytes(46, 27, 26);
    // The catalogue's rarities by badge index (common, rare, epic, legendary,
    // mythic): a shop tile's badge and the product pop-up's sides and
    // background. Deep enough for a white caption.
    std::array<Color, 5> rarity = {
        Color::FromBytes(84, 84, 96), Color::FromBytes(36, 84, 160), Color::FromBytes(112, 48, 150),
        Color::FromBytes(138, 92, 8), Color::FromBytes(166, 38, 52),
    };
    // A shop tile's price plate: dark enough that a pack's struck-through
    // full price, in the rich text's grey, keeps 4.5:1.
    Color pricePlate = Color::FromBytes(18, 16, 24);
    // A shop tab: the open one, the others, and the offers tab's own look.
    Color tabOn = Color::FromBytes(90, 70, 140);
    Color tabOff = Color::FromBytes(60, 50, 80);
    Color tabOfferOff = Color::FromBytes(120, 60, 40);
};

// Text sizes in canvas units, by role.
struct TextSizes {
    float logo = 110;
    float resultTitle = 80;   // WIN or LOSE
    float resultAmount = 56;  // the coins and experience a match gave
    float resultLevel = 48;
    float levelNumber = 120;  // the level a pop-up celebrates
    float heading = 64;       // a screen's title
    float glyph = 64;         // a sign drawn as text on a button (an arrow)
    float popUpHeading = 60;
    float banner = 56;     // the ban line of a notice
    float wheelRole = 56;  // the role the role wheel stopped on
    float option = 56;     // an entry of a snapping chooser
    float counter = 54;    // the match's central countdown
    float popUpTitle = 52;
    float playerName = 52;
    float popUpMessage = 48;
    float popUpMessageLong = 46;  // a message of several lines
    float caption = 44;           // a line on a pop-up or over a group of controls
    float buttonLarge = 44;
    float buttonForm = 42;
    float row = 42;  // a line of a ranking
    float body = 40;
    float buttonDialog = 40;
    float badge = 38;  // a number beside a picture (the level)
    float small = 36;
    float chat = 30;        // a line of the match chat
    float seatNumber = 34;  // the number on a seat's plate
    float detail = 32;
};

struct Spacing {
    float dialogButtonGap = 420;  // between the centres of a pop-up's two buttons
    float edge = 40;              // between a screen's edge and what it holds
    float gap = 20;               // between neighbouring controls
    float outline = 3;            // the ring around a name in its seat colour
};

// Corner radii in canvas units. Zero is a square corner.
struct Radii {
    float button = 24;
    float panel = 28;
    float popUp = 36;
    float plate = 14;  // the small plate under a seat number or a name
};

// How a button shows its state. Held down it shrinks a little over a short
// tween; disabled its face turns grey and dark and what it carries fades, so
// a player sees which controls answer before tapping them.
struct ButtonStates {
    float pressedScale = 0.93f;
    float pressSeconds = 0.08f;
    float disabledGrey = 0.7f;    // how far the face goes towards its own grey
    float disabledShade = 0.55f;  // the brightness the face keeps
    float disabledFade = 0.5f;    // the alpha of its caption and pictures
};

// Pop-up sizes shared by the pop-ups.
struct PopUpSizes {
    Vec2 box{900, 700};
    Vec2 boxSmall{800, 300};
    Vec2 boxTall{900, 1000};
    Vec2 dialogButton{380, 120};
    float dialogButtonsY = -240;
    float dim = 0.6f;        // behind an ordinary pop-up
    float dimStrong = 0.7f;  // behind a question that stops the game
    float dimLoading = 0.85f;
};

struct Theme {
    Palette color;
    TextSizes font;
    Spacing space;
    Radii radius;
    ButtonStates state;
    PopUpSizes popUp;

    ButtonStyle button{color.buttonPrimary, color.textOnDark, font.buttonLarge};
    ButtonStyle buttonForm{color.buttonPrimary, color.textOnDark, font.buttonForm};
    ButtonStyle buttonDialog{color.buttonPrimary, color.textOnDark, font.buttonDialog};
    ButtonStyle buttonDialogDanger{color.buttonDanger, color.textOnDark, font.buttonDialog};
    // Dark ink: a white caption vanishes on the light face.
    ButtonStyle buttonGoogle{color.signInGoogle, color.textOnLight, font.buttonForm};
    ButtonStyle buttonFacebook{color.signInFacebook, color.textOnDark, font.buttonForm};
    ButtonStyle buttonApple{color.signInApple, color.textOnDark, font.buttonForm};
    ButtonStyle buttonSmall{color.buttonSecondary, color.textOnDark, font.body};
    ButtonStyle buttonPanel{color.buttonSecondary, color.textOnDark, font.small, {10, 10}};
    ButtonStyle buttonStepper{color.buttonStepper, color.textOnDark, font.glyph, {10, 10}};
};

// The theme the client draws with.
const Theme& theme();

// Relative luminance (0 black .. 1 white) of a colour's sRGB components, and
// the contrast ratio of two colours (1 .. 21) as the accessibility guidelines
// define them; body text needs kMinContrast against what lies behind it.
float Luminance(Color c);
float Contrast(Color a, Color b);
inline constexpr float kMinContrast = 4.5f;
// The outline ink (theme's dark or light) that stands out more from `c`.
Color OutlineInk(Color c);
// `over` laid on `under` by its alpha (the result is opaque when `under` is).
Color Over(Color over, Color under);
// The face of a disabled control, from its normal face.
Color DisabledFace(Color face);

}  // namespace ui
