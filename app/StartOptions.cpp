/*
 * Reads the command line once: whole "--" words and "-h" decide one StartAction, while every other
 * argument is joined, blank-separated, into the engine's command line and its "-NAME" words are
 * checked against the engine's switches. answerStartOptions turns that result into output and an
 * exit code, with -1 meaning the game should start. The two display helpers build the messages for
 * a start that cannot show a window, both ending in the same hint about a desktop session or the
 * offscreen driver.
 */
#include "StartOptions.h"

#include "engine/CommandLine.h"
#include "foundation/app/AppInfo.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace {

const std::string kDesktopHint =
    "Start it in a desktop session (for a run without a screen: SDL_VIDEODRIVER=offscreen).\n";

// The words of an argument that name an engine switch ("-NAME"); a dash before a digit is a
// negative value.
void collectUnknownSwitches(const std::string& argument, std::vector<std::string>& unknown)
{
    std::istringstream words(argument);
    std::string word;
    while (words >> word) {
        // For "-width 800 -x -5", "-width" and "-x" are checked, "800" is not a switch word, and
        // "-5" is a negative value; a lone "-" is skipped too.
        if (word.size() < 2 || word[0] != '-' || std::isdigit(static_cast<unsigned char>(word[1])))
            continue;
        // substr(1) drops the dash, so the engine is asked about "width", not "-width".
        if (!Ulvo::isCommandLineSwitch(word.substr(1)))
            unknown.push_back(word);
    }
}

// The text on stdout, which must arrive: a full disk or a closed pipe is a failure.
int answerOnStdout(const std::string& text, const std::string& program)
{
    // fputs may only fill the buffer; the flush shows a full disk or a closed pipe, and ferror
    // catches an error flagged earlier on the stream.
    const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (written)
        return 0;
    std::fprintf(stderr, "%s: the answer could not be written to stdout\n", program.c_str());
    return 1;
}

} // namespace

StartOptions readStartOptions(int argc, const char* const* argv)
{
    StartOptions options;
    for (int i = 1; i < argc; ++i) {
        // A null argv entry reads as an empty argument, which still adds a blank to the command
        // line.
        const std::string argument = argv[i] ? argv[i] : "";
        // Only whole "--" words are ours: the engine's switches start with one dash, and one
        // argument may hold several of them with their values.
        if (argument.rfind("--", 0) == 0 || argument == "-h") {
            // "--version --help" answers the version, and "--bogus --help" ends with code 2.
            if (options.action != StartAction::Run)
                continue; // the first option decides
            if (argument == "--help" || argument == "-h")
                options.action = StartAction::Help;
            else if (argument == "--version")
                options.action = StartAction::Version;
            else {
                options.action = StartAction::Unknown;
                options.unknown = argument;
            }
            continue;
        }
        collectUnknownSwitches(argument, options.unknownSwitches);
        if (!options.commandLine.empty())
            options.commandLine += ' ';
        // An argument keeps its inner blanks, so "-a 1" given as one argument reads the same as
        // two.
        options.commandLine += argument;
    }
    return options;
}

std::string usageText(const std::string& program)
{
    return "Usage: " + program +
           " [-NAME value]...\n"
           "Starts the game. It finds its data in the working folder, else beside the program\n"
           "(../share/threematch, or the build tree's run folder).\n\n"
           "Options:\n"
           "  --help, -h                this text\n"
           "  --version                 the version\n\n"
           "Engine switches (a dash, the name, a blank and a whole number):\n" +
           Ulvo::commandLineSwitchHelp() +
           "\nWindow size, full screen and the other settings are kept in config.cfg in the save\n"
           "folder ($XDG_DATA_HOME/Lumaro).\n";
}

std::string versionText(const std::string& program)
{
    const Ulvo::AppInfo* info = Ulvo::AppInfo::getInstance();
    unsigned major = 0, minor = 0, build = 0, revision = 0;
    info->getVersion(major, minor, build, revision);
    std::string product;
    // Characters beyond ASCII become '?', as the text is written as narrow bytes.
    for (wchar_t c : info->getProductName())
        product += c < 0x80 ? static_cast<char>(c) : '?';
    // Three of the four version parts are printed, for example "1.4.2"; the revision is read but
    // left out.
    return program + " (" + product + ") " + std::to_string(major) + "." + std::to_string(minor) + "." +
           std::to_string(build) + "\n";
}

int answerStartOptions(const StartOptions& options, const std::string& program)
{
    // The exit codes are 0 or 1 from answerOnStdout and 2 for an unknown option.
    switch (options.action) {
    case StartAction::Help:
        return answerOnStdout(usageText(program), program);
    case StartAction::Version:
        return answerOnStdout(versionText(program), program);
    case StartAction::Unknown:
        std::fprintf(stderr, "%s: unknown option \"%s\"\nTry \"%s --help\".\n", program.c_str(),
                     options.unknown.c_str(), program.c_str());
        return 2;
    case StartAction::Run:
        break;
    }
    // The game starts all the same; the engine passes over what it does not know.
    for (const std::string& word : options.unknownSwitches)
        std::fprintf(stderr, "%s: warning: \"%s\" is no engine switch and is ignored (see \"%s --help\")\n",
                     program.c_str(), word.c_str(), program.c_str());
    // -1 tells the caller to go on and start the game.
    return -1;
}

std::string noDisplayReason(const std::function<std::string(const char* name)>& environment)
{
    const std::string driver = environment("SDL_VIDEODRIVER");
    // These drivers need no display, so no reason is given whatever DISPLAY holds.
    if (driver == "offscreen" || driver == "dummy")
        return {};
    if (!environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty())
        return {};
    return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the game would run unseen.\n" + kDesktopHint;
}

std::string displayNotOpenedReason(const std::function<std::string(const char* name)>& environment)
{
    std::vector<std::string> named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const std::string value = environment(variable);
        if (!value.empty())
            named.push_back(std::string(variable) + "=\"" + value + "\"");
    }
    // With only DISPLAY=":1" set, this reads "DISPLAY=":1" could not be opened"; with both set,
    // "neither ... nor ... could be opened"; with neither, the display in general is named.
    const std::string what = named.size() == 2   ? "neither " + named[0] + " nor " + named[1] + " could"
                             : named.size() == 1 ? named[0] + " could not"
                                                 : "the display could not";
    return "no display: " + what + " be opened, so the game would run unseen.\n" + kDesktopHint;
}
