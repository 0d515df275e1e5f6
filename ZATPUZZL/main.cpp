// The program: start-up, title, main loop and exit screen.
#include "ZATPUZZL/main.h"

#include <optional>
#include <string>
#include <utility>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/numbers.h"
#include "ZATPUZZL/palette/palette.h"
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/shell/chooser.h"
#include "ZATPUZZL/shell/panel.h"
#include "ZATPUZZL/shell/set_file.h"
#include "graphics/graphics.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/keyboard.h"

namespace zatpuzzl {

namespace {

constexpr char kSmilingFace = char(2);
constexpr int kAnswerRow = 10;
constexpr int kFirstGameRow = 5;
constexpr int kFadeSpeed = 5;
constexpr double kExitPause = 5.0;
// Who made the game and on what terms it is shared; the game has no web address of its own.
constexpr std::string_view kStudioLine = "ZAT puzzle, by the ZAT puzzle developers";
constexpr std::string_view kLicenceLine = "Free software under the GNU GPL, version 2 or later";

// The colour table as the title palette file left it, and all black.
graphics::Palette768 titlePalette{};
graphics::Palette768 blackPalette{};
int menuChoice = 0;

// The title picture fades in from black, stays until a key and fades out again. A missing
// palette file leaves the picture in the colours of the fresh mode, a missing picture
// leaves the screen black; neither stops the game.
void ShowTitle() {
    LoadPaletteFile("title.pal");
    graphics::GetPalette(titlePalette, 0, 255);
    blackPalette.fill(0);
    graphics::SetPalette(blackPalette, 0, 255);
    graphics::ShowPcx(graphics::kDrawSet, 0, 0, "title.img");
    // Keys pressed before the picture was drawn must not end it; a key pressed while it
    // fades in is the player's answer to it and ends the title once the picture is up.
    platform::DropTypedKeys();
    graphics::FadePalette(blackPalette, titlePalette, 0, 255, kFadeSpeed);
    platform::WaitKey();
    graphics::FadePalette(titlePalette, blackPalette, 0, 255, kFadeSpeed);
}

void ShowMenu() {
    // Keys typed while the title faded out or the game ended were meant for those screens,
    // not as the menu's answer (a second Enter would quit the game).
    platform::DropTypedKeys();
    platform::ConsoleMenuScreen();
    platform::ConsoleColour(15);
    platform::ConsoleClear();

    Print(15, "Welcome to ZAT puzzle!", false);
    Print(14, std::string(" ") + kSmilingFace, false);
    Print(8, std::string(" ") + kSmilingFace, true);
    platform::ConsolePrint("", true);
    Print(9, "Please choose the puzzle type you would like to play..", true);
    platform::ConsolePrint("", true);
    platform::ConsolePrint("1) Type 1: Mix-Match Version", true);
    platform::ConsolePrint("2) Type 2: Row\\Column-Slider Version", true);
    platform::ConsolePrint("", true);
    platform::ConsolePrint("Any value other than above will quit.", true);
}

// The two game lines of the menu answer a click with their number.
std::string MenuClick(int row, int) {
    if (row == kFirstGameRow) return "1";
    if (row == kFirstGameRow + 1) return "2";
    return {};
}

}  // namespace

void InitVideo() {
    platform::ConsoleMode13h();
    graphics::DetectAdapter();
    graphics::SetMode320x200();
}

void ProgramMain() {
    platform::ConsoleMenuScreen();
    InitVideo();
    graphics::SetMode320x200();
    ShowTitle();

    for (;;) {
        ShowMenu();
        menuChoice = RoundToInteger(DecimalValue(ReadLine(kAnswerRow, 1, MenuClick)));
        // Only 1 and 2 name a game; the one-character answer cannot give anything below 0.
        if (menuChoice != 1 && menuChoice != 2) ShowExitScreen();

        DrawPanel(kPanelHeight);
        std::optional<Animation> chosen = ChooseAnimation();
        // Nothing chosen: the program ends where it stands, without the exit screen.
        if (!chosen || chosen->animFile.size() < 2) platform::EndProgram(0);
        Animation animation = std::move(*chosen);

        graphics::SetMode320x200();
        // The window title names the animation by the title its set file gives it.
        std::string base;
        ReadSetFile(animation.animDir + ".set", animation.title, base);
        Board board{};
        SetUpBoard(board, animation.animDir);
        // Either game ends solved or on Esc; both lead back to the menu.
        if (menuChoice == 1)
            PlaySwapGame(board, animation);
        else
            PlaySliderGame(board, animation);
        graphics::SetTextMode();
    }
}

void ShowExitScreen() {
    graphics::SetTextMode();
    platform::ConsoleMenuScreen();
    platform::ConsoleClear();
    platform::ConsoleColour(2);
    platform::ConsolePrint("Thank you for playing!", true);
    platform::ConsolePrint("", true);
    platform::ConsolePrint(kStudioLine, true);
    platform::ConsolePrint(kLicenceLine, true);
    platform::Pause(kExitPause);
    platform::ConsoleTextMode();
    platform::EndProgram(0);
}

int RunGame() {
    return platform::RunProgram(ProgramMain);
}

}  // namespace zatpuzzl
