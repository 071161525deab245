/*
 * Writes the bash and zsh completion scripts from the parser's own definitions. Model copies the
 * options and positional arguments of a CLI::App into plain structs, and Commands does so for each
 * subcommand; both script builders work from these models alone. ValueOf decides from a type name
 * what the shell should offer, so the names chosen when options are defined steer the result.
 * CmdCompletion picks the builder and sends the text to stdout or a file. The commands must
 * already be defined on the app when it is called.
 */
#include "Completions.h"

#include "OutputFile.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <vector>

namespace {

enum class ValueKind { None, Files, Folders, Choices };

struct ValueModel {
    ValueKind kind = ValueKind::None;
    std::vector<std::string> choices;
};

struct OptionModel {
    std::vector<std::string> names;   // "-v", "--verbose"
    std::string help;
    bool takesValue = false;
    bool repeatable = false;          // a flag that counts (-vv)
    bool ends = false;                // --help, --version: nothing follows
    std::string valueName;            // "N", "YYYY-MM-DD"
    ValueModel value;
};

struct PositionalModel {
    std::string name;
    std::string help;
    bool required = false;
    bool many = false;
    ValueModel value;
};

struct CommandModel {
    std::string name;
    std::string help;
    std::vector<OptionModel> options;
    std::vector<PositionalModel> positionals;
};

bool IsLowerChoice(const std::string& type)
{
    // A bar has to be found first, which also ensures type[0] exists. "0|1|-1" and "avi|mp4|mkv"
    // are choices; the capital F of "FILE|FOLDER" says it is not.
    return type.find('|') != std::string::npos && !(type[0] >= 'A' && type[0] <= 'Z');
}

ValueModel ValueOf(const std::string& type)
{
    ValueModel v;
    if (IsLowerChoice(type)) {
        v.kind = ValueKind::Choices;
        size_t start = 0;
        // Takes the text before each bar; the piece after the last bar is added below. "bash|zsh"
        // gives bash here and zsh after the loop.
        for (size_t bar; (bar = type.find('|', start)) != std::string::npos; start = bar + 1)
            v.choices.push_back(type.substr(start, bar - start));
        v.choices.push_back(type.substr(start));
    } else if (type.find("FILE") != std::string::npos || type.find("PICTURE") != std::string::npos ||
               type.find("SOUND") != std::string::npos || type == "F") {
        // Tested before folders, so "FILE|FOLDER" completes files. F must match whole, as a search
        // for that letter would also hit "FOLDER".
        v.kind = ValueKind::Files;
    } else if (type.find("FOLDER") != std::string::npos || type.find("DIR") != std::string::npos) {
        v.kind = ValueKind::Folders;
    }
    return v;
}

CommandModel Model(const CLI::App& app)
{
    CommandModel m;
    m.name = app.get_name();
    m.help = app.get_description();
    for (const CLI::Option* o : app.get_options()) {
        if (o->get_positional()) {
            PositionalModel p;
            p.name = o->get_name(true);
            p.help = o->get_description();
            p.required = o->get_required();
            p.many = o->get_expected_max() > 1;
            const std::string type = o->get_type_name();
            // Plain arguments have an empty type name, so FILE or FOLDER is read from the name;
            // SHELL keeps its own type, bash|zsh.
            p.value = ValueOf(type.empty() ? p.name : type);
            m.positionals.push_back(p);
            continue;
        }
        OptionModel opt;
        for (const std::string& s : o->get_snames())
            opt.names.push_back("-" + s);
        for (const std::string& l : o->get_lnames())
            opt.names.push_back("--" + l);
        opt.help = o->get_description();
        opt.takesValue = o->get_items_expected_max() > 0;
        opt.repeatable = !opt.takesValue && o->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
        // Long names were added after the short ones, so back() is the long name: "--help" for
        // -h,--help.
        opt.ends = opt.names.back() == "--help" || opt.names.back() == "--version";
        if (opt.takesValue) {
            opt.valueName = o->get_type_name();
            opt.value = ValueOf(opt.valueName);
        }
        m.options.push_back(opt);
    }
    return m;
}

std::vector<CommandModel> Commands(const CLI::App& app)
{
    std::vector<CommandModel> commands;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        commands.push_back(Model(*sub));
    return commands;
}

std::string Join(const std::vector<std::string>& words, const char* between = " ")
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : between) + w;
    return out;
}

// ---- bash

std::string BashReply(const ValueModel& v)
{
    switch (v.kind) {
    case ValueKind::Files:
        return "COMPREPLY=($(compgen -f -- \"$cur\"))";
    case ValueKind::Folders:
        return "COMPREPLY=($(compgen -d -- \"$cur\"))";
    case ValueKind::Choices:
        return "COMPREPLY=($(compgen -W \"" + Join(v.choices) + "\" -- \"$cur\"))";
    case ValueKind::None:
        break;
    }
    return "COMPREPLY=()";
}

std::string OptionWords(const std::vector<OptionModel>& options)
{
    std::vector<std::string> words;
    for (const OptionModel& o : options)
        for (const std::string& n : o.names)
            words.push_back(n);
    return Join(words);
}

// The options of a command that take a value, as a case pattern ("--a|--b"), or "" when none.
std::string ValuedPattern(const std::vector<OptionModel>& options)
{
    std::vector<std::string> names;
    for (const OptionModel& o : options)
        if (o.takesValue)
            for (const std::string& n : o.names)
                names.push_back(n);
    return Join(names, "|");
}

} // namespace

std::string BashCompletion(const CLI::App& app)
{
    const CommandModel root = Model(app);
    const std::vector<CommandModel> commands = Commands(app);
    std::vector<std::string> names;
    for (const CommandModel& c : commands)
        names.push_back(c.name);
    const std::string fn = "_" + std::string("vidorra_cli");
    std::string s;
    s += "# bash completion for " + root.name + " (written by '" + root.name + " completion bash')\n";
    s += fn + "()\n{\n";
    s += "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
    s += "    local command= i skip= position=0\n";
    s += "    COMPREPLY=()\n";
    // The command is the first word that names one; the words after it that are neither options
    // nor option values are its positional arguments.
    s += "    for ((i = 1; i < COMP_CWORD; i++)); do\n";
    s += "        local w=${COMP_WORDS[i]}\n";
    // Set by an option that takes a value: the next word is that value, neither command nor
    // argument.
    s += "        if [[ -n $skip ]]; then skip=; continue; fi\n";
    // Words ahead of the command are passed over, which holds as long as the global options take
    // no value.
    s += "        if [[ -z $command ]]; then\n";
    s += "            case $w in " + Join(names, "|") + ") command=$w ;; esac\n";
    s += "            continue\n";
    s += "        fi\n";
    // Command and word are matched as a pair, because an option can take a value in one command
    // and be unknown to another: "frames:--seek" sets skip for the word after it.
    s += "        case $command:$w in\n";
    for (const CommandModel& c : commands) {
        const std::string valued = ValuedPattern(c.options);
        // A case arm with an empty pattern is a syntax error in bash, so a command without valued
        // options writes none.
        if (!valued.empty()) {
            std::string pattern;
            for (const OptionModel& o : c.options)
                if (o.takesValue)
                    for (const std::string& n : o.names)
                        pattern += (pattern.empty() ? "" : "|") + c.name + ":" + n;
            s += "            " + pattern + ") skip=1 ;;\n";
        }
    }
    // Has to follow the valued patterns, as bash takes the first arm that matches; other options
    // are thereby not counted as positions.
    s += "            *:-*) ;;\n";
    s += "            *) ((position++)) ;;\n";
    s += "        esac\n";
    s += "    done\n";

    // The value of the option before the cursor.
    s += "    case $command:$prev in\n";
    for (const CommandModel& c : commands)
        for (const OptionModel& o : c.options)
            if (o.takesValue) {
                std::string pattern;
                for (const std::string& n : o.names)
                    pattern += (pattern.empty() ? "" : "|") + c.name + ":" + n;
                // The return ends the function here, so a value gets no option names or arguments
                // mixed in: after "gps --format" only gpx, kml and csv are offered.
                s += "        " + pattern + ") " + BashReply(o.value) + "; return ;;\n";
            }
    s += "    esac\n";

    // Options, then commands or positional arguments.
    s += "    if [[ $cur == -* ]]; then\n";
    s += "        case $command in\n";
    for (const CommandModel& c : commands)
        s += "            " + c.name + ") COMPREPLY=($(compgen -W \"" + OptionWords(c.options) + " " +
             OptionWords(root.options) + "\" -- \"$cur\")) ;;\n";
    s += "            *) COMPREPLY=($(compgen -W \"" + OptionWords(root.options) + "\" -- \"$cur\")) ;;\n";
    s += "        esac\n";
    s += "        return\n";
    s += "    fi\n";
    s += "    case $command in\n";
    s += "        '') COMPREPLY=($(compgen -W \"" + Join(names) + "\" -- \"$cur\")) ;;\n";
    for (const CommandModel& c : commands) {
        if (c.positionals.empty())
            continue;
        s += "        " + c.name + ")\n";
        s += "            case $position in\n";
        for (size_t i = 0; i < c.positionals.size(); ++i) {
            const PositionalModel& p = c.positionals[i];
            const bool last = i + 1 == c.positionals.size();
            // Positions count from 0. A last argument that repeats gets "*", so repair offers
            // files at 0, 1, 2 and on, while lang has arms 0 to 3.
            s += "                " + std::string(last && p.many ? "*" : std::to_string(i)) + ") " + BashReply(p.value) +
                 " ;;\n";
        }
        s += "            esac ;;\n";
    }
    s += "    esac\n";
    s += "}\n";
    // -o filenames lets bash treat the replies as paths, adding a slash to folders and quoting
    // special characters.
    s += "complete -o filenames -F " + fn + " " + root.name + "\n";
    return s;
}

namespace {

// ---- zsh

std::string ZshText(std::string text)
{
    // The result sits inside single quotes and, for option help, inside [ ]. So a quote is closed,
    // escaped and reopened ("day's" becomes day'\''s), and brackets turn into parentheses.
    std::string out;
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '[')
            out += '(';
        else if (c == ']')
            out += ')';
        else
            out += c;
    }
    return out;
}

// The message part of a spec, where a colon would end it.
std::string ZshMessage(const std::string& text)
{
    std::string out;
    for (char c : ZshText(text)) {
        // HH:MM becomes HH\:MM, else _arguments would end the message after HH.
        if (c == ':')
            out += '\\';
        out += c;
    }
    return out;
}

std::string ZshAction(const ValueModel& v)
{
    switch (v.kind) {
    case ValueKind::Files:
        return "_files";
    case ValueKind::Folders:
        return "_files -/";
    case ValueKind::Choices:
        return "(" + Join(v.choices) + ")";
    case ValueKind::None:
        break;
    }
    // A lone blank tells _arguments that a value follows for which it has nothing to offer.
    return " ";
}

// One _arguments spec per option, each as a quoted word of the script.
std::vector<std::string> ZshOptionSpecs(const std::vector<OptionModel>& options)
{
    std::vector<std::string> specs;
    for (const OptionModel& o : options) {
        const std::string help = "[" + ZshText(o.help) + "]";
        const std::string value = o.takesValue ? ":" + ZshMessage(o.valueName) + ":" + ZshAction(o.value) : "";
        // The prefix lists what the option excludes: all else after --help, nothing for a
        // repeatable flag, and otherwise its own names, so that -q is not offered after --quiet.
        const std::string prefix = o.ends ? "(- *)" : o.repeatable ? "*" : "(" + Join(o.names) + ")";
        if (o.names.size() == 1) {
            specs.push_back("'" + prefix + o.names[0] + help + value + "'");
        } else {
            // The braces stay outside the quotes for zsh to expand, turning '(-q
            // --quiet)'{-q,--quiet}'[...]' into one spec per name.
            specs.push_back("'" + prefix + "'{" + Join(o.names, ",") + "}'" + help + value + "'");
        }
    }
    return specs;
}

} // namespace

std::string ZshCompletion(const CLI::App& app)
{
    const CommandModel root = Model(app);
    const std::vector<CommandModel> commands = Commands(app);
    std::string s;
    s += "#compdef " + root.name + "\n";
    s += "# zsh completion for " + root.name + " (written by '" + root.name + " completion zsh')\n\n";
    s += "local curcontext=$curcontext state line\n";
    s += "local -a globals commands\n";
    s += "globals=(\n";
    for (const std::string& spec : ZshOptionSpecs(root.options))
        s += "  " + spec + "\n";
    s += ")\n";
    s += "commands=(\n";
    for (const CommandModel& c : commands)
        s += "  '" + c.name + ":" + ZshText(c.help) + "'\n";
    s += ")\n";
    // The double colon in '*::argument' narrows $words to the normal arguments, so $words[1] is
    // the command in the case below.
    s += "_arguments -C $globals '1:command:->command' '*::argument:->argument' && return\n";
    s += "case $state in\n";
    s += "  command) _describe -t commands '" + root.name + " command' commands ;;\n";
    s += "  argument)\n";
    s += "    case $words[1] in\n";
    for (const CommandModel& c : commands) {
        s += "      " + c.name + ")\n";
        s += "        _arguments \\\n";
        for (const std::string& spec : ZshOptionSpecs(c.options))
            s += "          " + spec + " \\\n";
        // Repeated for each command because -v and -q may follow it. The ending options are
        // skipped; --help is already among the command's own.
        for (const OptionModel& g : root.options)
            if (!g.ends)
                for (const std::string& spec : ZshOptionSpecs({g}))
                    s += "          " + spec + " \\\n";
        for (const PositionalModel& p : c.positionals) {
            // Gives '*:FILE:_files' for a repeated argument, ':FILE:_files' for a required one and
            // '::DEFAULT: ' for an optional one.
            const std::string lead = p.many ? "*" : p.required ? "" : ":";
            s += "          '" + lead + ":" + ZshText(p.name) + ":" + ZshAction(p.value) + "' \\\n";
        }
        s += "          ;;\n";
    }
    s += "    esac ;;\n";
    s += "esac\n";
    return s;
}

int CmdCompletion(const CLI::App& app, const CompletionOptions& o)
{
    const std::string text = o.shell == "zsh" ? ZshCompletion(app) : BashCompletion(app);
    if (o.out.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Flushing now lets a write that fails at this point show in the exit code instead of
        // being lost at exit.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::string why;
    if (!WriteWholeFile(o.out, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &why)) {
        std::fprintf(stderr, "vidorra-cli completion: cannot write '%s': %s\n", o.out.c_str(), why.c_str());
        return 1;
    }
    return 0;
}
