/*
 * Reads the engine's start-up switches from the command-line text and describes them for a usage
 * text. forEachSwitch splits the text into "-NAME value" pieces and hands each name with its
 * integer value to a callback. parseCommandLine uses it to set the log priorities, the INSTANCING
 * global and the engine's console, video and debug flags, and it only does so before the engine is
 * initialised. commandLineTurnsLogsOff runs the same split so that its answer matches the
 * parser's. The help text and the known-name check both read one table of switches.
 */
#include "engine/CommandLine.h"

#include "foundation/logging/Logger.h"
#include "engine/UlvoEngine.h"

#include <algorithm>
#include <vector>

// INSTANCING itself lives with the mesh objects that read it.

namespace Ulvo {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A leading decimal integer: optional sign, digits; 0 without digits.
int readInteger(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Saturate instead of overflowing on absurdly long numbers.
        if (value < 0x7FFFFFFFLL)
            value = value * 10 + (text[i] - '0');
    }
    // The loop stops growing the value once it reaches the limit, but the last step may overshoot.
    // For example, "99999999999" ends above 2147483647 and is clamped to it here.
    if (value > 0x7FFFFFFFLL)
        value = 0x7FFFFFFFLL;
    return static_cast<int>(negative ? -value : value);
}

// Each switch of commandLine with a value, as its name and value: a switch runs from a '-' to the
// next '-' or the end; text before the first '-' is ignored, so no value can be negative.
template <typename Use> void forEachSwitch(const std::string& commandLine, Use use)
{
    std::vector<std::string> switches;
    std::size_t start = commandLine.find('-');
    while (start != std::string::npos) {
        const std::size_t next = commandLine.find('-', start + 1);
        // Each piece keeps its dash and any trailing blanks. For example, "-DEBUG 1 -SHOW_VIDEO 0"
        // gives "-DEBUG 1 " and "-SHOW_VIDEO 0".
        switches.push_back(commandLine.substr(start, next == std::string::npos ? std::string::npos : next - start));
        start = next;
    }

    for (std::string& text : switches) {
        std::size_t first = 0;
        // Skipping every leading dash means a doubled dash such as "--DEBUG 1" first yields a lone
        // "-", which trims to empty and is dropped.
        while (first < text.size() && (text[first] == '-' || isBlank(text[first])))
            ++first;
        std::size_t last = text.size();
        while (last > first && isBlank(text[last - 1]))
            --last;
        const std::string trimmed = text.substr(first, last - first);
        std::size_t blank = 0;
        while (blank < trimmed.size() && !isBlank(trimmed[blank]))
            ++blank;
        // Empty, or a name without a value.
        if (trimmed.empty() || blank == trimmed.size())
            continue;
        std::size_t valueStart = blank;
        while (valueStart < trimmed.size() && isBlank(trimmed[valueStart]))
            ++valueStart;
        // The name ends at the first blank, and the value is read after the blanks that follow.
        // "DEBUG 1x" gives 1, and "DEBUG x" gives 0.
        use(trimmed.substr(0, blank), readInteger(trimmed.substr(valueStart)));
    }
}

} // namespace

bool parseCommandLine(UlvoEngine* engine, const std::string& commandLine)
{
    if (!engine || engine->isInitialised())
        return false;

    Logger& log = mainLogger();
    // The default priority is set before the switches so that a LOG_ switch can override it.
    log.setPriority(200, 7);
    bool showConsole = false;
    bool showConsoleFirst = false;
    bool showVideo = true;
    bool debug = false;
    bool inGameConsole = false;
    // The global is reset on every parse, so it is true only when an INSTANCING switch says so.
    INSTANCING = false;

    forEachSwitch(commandLine, [&](const std::string& name, int value) {
        // Switches are handled in order, so a later switch with the same name overrides an earlier
        // one. Unknown names are ignored, and each DISABLE_LOG lowers the log switch once.
        if (name == "LOG_MISC")
            log.setPriority(value, 4);
        else if (name == "LOG_WARNING")
            log.setPriority(value, 2);
        else if (name == "LOG_ERROR")
            log.setPriority(value, 1);
        else if (name == "DISABLE_LOG")
            --logSwitch();
        else if (name == "SHOW_CONSOLE")
            showConsole = value != 0;
        else if (name == "ENABLE_INGAME_CONSOLE")
            inGameConsole = value != 0;
        else if (name == "SHOW_CONSOLE_FIRST")
            showConsoleFirst = value != 0;
        else if (name == "VISUAL_DEBUGGER")
            return; // accepted, no effect
        else if (name == "SHOW_VIDEO")
            showVideo = value != 0;
        else if (name == "DEBUG")
            debug = value != 0;
        else if (name == "INSTANCING")
            INSTANCING = value != 0;
    });

    // The flags are applied only after every switch has been read, so each engine setter is called
    // once with the last value.
    engine->setShowConsole(showConsole);
    engine->setShowConsoleFirst(showConsoleFirst);
    engine->getEngineParams().setShowVideo(showVideo);
    engine->setDebug(debug);
    engine->setInGameConsoleEnabled(inGameConsole);
    return true;
}

bool commandLineTurnsLogsOff(const std::string& commandLine)
{
    bool off = false;
    // Any single DISABLE_LOG that has a value is enough, and its value is not looked at.
    forEachSwitch(commandLine, [&off](const std::string& name, int) { off = off || name == "DISABLE_LOG"; });
    return off;
}

namespace {

// Kept beside the parser above, so a new switch is described where it is read.
const char* const kSwitchLines[][2] = {
    {"-LOG_MISC n", "info lines of priority n and above go to the main log (0: all; none by default)"},
    {"-LOG_WARNING n", "warnings of priority n and above"},
    {"-LOG_ERROR n", "errors of priority n and above"},
    {"-DISABLE_LOG v", "turns every log off, whatever the value (0 too)"},
    {"-SHOW_CONSOLE 1", "shows the log console"},
    {"-SHOW_CONSOLE_FIRST 1", "shows the log console before the devices start"},
    {"-ENABLE_INGAME_CONSOLE 1", "enables the in-game console (the key left of 1)"},
    {"-SHOW_VIDEO 0", "marks the intro video as not wanted"},
    {"-DEBUG 1", "the engine's debug mode"},
    {"-INSTANCING 1", "draws repeated meshes instanced"},
    {"-VISUAL_DEBUGGER n", "accepted, no effect"},
};

} // namespace

std::string commandLineSwitchHelp()
{
    std::string text;
    for (const auto& [name, meaning] : kSwitchLines) {
        std::string line = "  " + std::string(name);
        // The field is padded to 28 columns, or to two blanks past the name if that is longer. For
        // example, "  -LOG_MISC n" (13 characters) gets 15 blanks.
        line.resize(std::max<std::size_t>(line.size() + 2, 28), ' ');
        text += line + meaning + "\n";
    }
    return text;
}

bool isCommandLineSwitch(const std::string& name)
{
    for (const auto& line : kSwitchLines) {
        const std::string known = line[0];
        // This compares the table text between the dash and the first blank with name. For
        // "-LOG_MISC n", find gives 9, so characters 1 to 8, "LOG_MISC", are compared.
        if (known.compare(1, known.find(' ') - 1, name) == 0)
            return true;
    }
    return false;
}

} // namespace Ulvo
