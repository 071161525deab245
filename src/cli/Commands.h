// The commands of vidorra-cli. Each lives in its own source file and takes the arguments
// after its name; it returns the process exit code.
#pragma once

#include <string>
#include <vector>

using Args = std::vector<std::string>;

int CmdInfo(const Args& args);
int CmdFrames(const Args& args);
int CmdScan(const Args& args);
int CmdRepair(const Args& args);
int CmdSnapshot(const Args& args);
int CmdAudio(const Args& args);
int CmdLang(const Args& args);
int CmdExport(const Args& args);
int CmdGps(const Args& args);

// Finds "--name value" in args; true and `value` set when present.
bool OptionValue(const Args& args, const std::string& name, std::string* value);
bool HasFlag(const Args& args, const std::string& name);
// Arguments that are neither options nor option values (the options taking a value are named).
std::vector<std::string> Positionals(const Args& args, const std::vector<std::string>& valued);
