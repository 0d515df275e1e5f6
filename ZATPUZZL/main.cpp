// The program: start-up, title, main loop and exit screen.
#include "ZATPUZZL/main.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/command_line.h"
#include "ZATPUZZL/numbers.h"
#include "ZATPUZZL/palette/palette.h"
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/code.h"
#include "ZATPUZZL/puzzle/daily.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/saved_game.h"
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
StartOptions startOptions;
constexpr double kProblemPause = 10.0;
constexpr int kProblemColour = 12;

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

// In the 320 x 200 mode, plays one board: the tiles set up as `arrangement` names, or shuffled when
// there is none, and the game of `type`; the graphics layer's text mode after it.
void PlayBoard(int type, const Animation& animation, const Board* arrangement, Deal deal) {
    Board board{};
    if (arrangement)
        SetUpBoardAs(board, animation.animDir, *arrangement);
    else
        SetUpBoard(board, animation.animDir);
    PlayGame(type, board, animation, deal);
    graphics::SetTextMode();
}

// The animation with its title, from its set file.
Animation WithTitle(Animation animation) {
    std::string base;
    ReadSetFile(animation.animDir + ".set", animation.title, base);
    return animation;
}

// A board that cannot be opened: said on the screen and on standard error.
void ShowProblem(const std::string& message) {
    std::fprintf(stderr, "zatpuzzle: %s\n", message.c_str());
    platform::ConsoleMenuScreen();
    platform::ConsoleClear();
    Print(kProblemColour, message, true);
    platform::ConsolePrint("", true);
    Print(7, "Press a key.", true);
    platform::DiscardKeys();
    platform::Pause(kProblemPause);
    if (startOptions.endOnProblem) platform::EndProgram(1);
}

// The board the command line or the page's address names: the code's, or the day's.
// A game kept of that very board comes back instead. False when it could not be opened.
bool PlayStartBoard() {
    PuzzleCode code;
    std::string error;
    if (startOptions.daily) {
        if (startOptions.date.empty()) startOptions.date = TodayUtc();
        code = DailyPuzzle(startOptions.date);
    } else if (!ParseCode(startOptions.puzzle, code, error)) {
        ShowProblem(error);
        return false;
    }
    std::string report;
    const std::optional<Animation> named = ChooseAnimationNamed(code.base, report);
    if (!named) {
        ShowProblem(report);
        return false;
    }
    graphics::SetMode320x200();
    const Animation animation = WithTitle(*named);
    Deal deal{code, startOptions.daily ? startOptions.date : std::string(), nullptr};
    SavedGame saved;
    if (ReadSavedGame(animation.animDir, code.type, saved) && saved.dealt.board == code.board)
        deal.resumed = &saved;
    PlayBoard(code.type, animation, &code.board, deal);
    return true;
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
    // A board named at the start goes before the title and the menu.
    const bool named = !startOptions.puzzle.empty() || startOptions.daily;
    if (!named || !PlayStartBoard()) {
        graphics::SetMode320x200();
        ShowTitle();
    }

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
        animation = WithTitle(animation);
        // A game left unsolved on this animation and type comes back instead of a shuffle.
        // Either game ends solved or on Esc; both lead back to the menu.
        SavedGame saved;
        if (ReadSavedGame(animation.animDir, menuChoice, saved))
            PlayBoard(menuChoice, animation, &saved.dealt.board,
                      Deal{saved.dealt, saved.daily, &saved});
        else
            PlayBoard(menuChoice, animation, nullptr, Deal{});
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

int RunGame(const StartOptions& options) {
    startOptions = options;
    return platform::RunProgram(ProgramMain);
}

}  // namespace zatpuzzl
