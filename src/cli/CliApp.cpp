/*
 * Builds the k7rev command line with CLI11 and runs the one command it names. Each subcommand
 * binds its options to locals of RunK7Rev, to one shared EditRequest for every edit action, or to
 * a MergeRequest. After parsing, RunK7Rev checks which subcommand was parsed and passes the bound
 * values to that command's function, whose return value becomes the exit status. The channel and
 * track commands register themselves and are asked last whether they ran. Parse errors, help and
 * version requests end through CLI11's exit handling before any command runs.
 */
#include "cli/CliApp.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>

#include "cli/ChannelCommands.h"
#include "cli/EditCommands.h"
#include "cli/Reports.h"
#include "cli/ShowReports.h"
#include "cli/TrackCommand.h"

namespace k7::cli {

namespace {

// One edit subcommand: its positionals and the options every edit shares.
CLI::App* AddEdit(CLI::App& app, EditRequest& rq, const std::string& name, const std::string& help,
                  std::vector<std::pair<std::string, std::string>> positionals)
{
    // Every edit subcommand writes into the same rq. This works only because exactly one
    // subcommand can be parsed per run.
    CLI::App* sub = app.add_subcommand(name, help);
    // Unlike the report subcommands, which bind FILE to a local path, the edit subcommands put
    // FILE into the request so that EditCommand receives everything in one object.
    sub->add_option("FILE", rq.File, "session file (*.SES)")->required();
    for (const auto& [label, text] : positionals) {
        // Each positional fills the next slot of rq.args once the command line is parsed.
        sub->add_option(label)->description(text)->required()->each(
            [&rq](const std::string& v) { rq.Args.push_back(v); });
    }
    sub->add_flag("--index", rq.ByIndex, "cue arguments are 0-based indexes instead of cue numbers");
    sub->add_flag("--dry-run", rq.DryRun, "make the edit but do not save the file");
    sub->add_flag("--yes,-y", rq.Yes, "answer Yes to the question the editor would ask");
    sub->add_flag("--messages", rq.Messages, "print the messages mirrored consoles would be sent");
    // rq.Command is filled only when this subcommand is parsed, so a non-empty Command later means
    // an edit was requested. The name is captured by copy because the caller's string may be a
    // temporary.
    sub->callback([&rq, name] { rq.Command = name; });
    return sub;
}

} // namespace

// The args are those after the program name. The function returns ExitOk, ExitUsage or whatever
// status the chosen command returns.
int RunK7Rev(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    CLI::App app{"k7rev: inspect, check, edit and re-save K7RevIdariv show files"};
    app.name("k7rev");
    app.set_version_flag("--version", "k7rev " + VersionText());
    // A value of 1 makes CLI11 require exactly one subcommand, so the shared option targets below
    // are never written by two commands in one run.
    app.require_subcommand(1);
    Streams io{out, err};
    std::filesystem::path file;
    // These flags and the file path are shared by several subcommands. Only the parsed
    // subcommand's bindings are ever set.
    bool json = false, csv = false, decimal = false, byIndex = false;
    std::string cueArg;

    CLI::App* info = app.add_subcommand("info", "session name, layout summary and counts");
    info->add_option("FILE", file, "session file")->required();
    info->add_flag("--json", json, "JSON output");

    CLI::App* cues = app.add_subcommand("cues", "list the cues");
    cues->add_option("FILE", file, "session file")->required();
    CLI::Option* csvOpt = cues->add_flag("--csv", csv, "comma-separated output");
    // The exclusion makes CLI11 reject --csv together with --json as a usage error.
    cues->add_flag("--json", json, "JSON output")->excludes(csvOpt);
    cues->add_flag("--decimal", decimal, "times in seconds and hundredths instead of frames");

    CLI::App* dump = app.add_subcommand("dump", "the whole show model as JSON");
    dump->add_option("FILE", file, "session file")->required();
    dump->add_flag("--json", json, "JSON output (the only form)");

    CLI::App* check = app.add_subcommand("check", "validate a session or preset file and report every problem");
    check->add_option("FILE", file, "session or preset file")->required();

    CLI::App* resave = app.add_subcommand("resave", "load a session and its preset file and save both in place");
    resave->add_option("FILE", file, "session file")->required();

    std::filesystem::path folder;
    CLI::App* demo = app.add_subcommand("demo", "write the demo show (DEMO.SES and DEMO.PRE) into a folder");
    demo->add_option("DIR", folder, "folder")->required();

    CLI::App* recall = app.add_subcommand("recall", "show what recalling a cue would change on the console");
    recall->add_option("FILE", file, "session file")->required();
    recall->add_option("CUE", cueArg, "cue number (or index with --index)")->required();
    recall->add_flag("--index", byIndex, "CUE is a 0-based index");
    recall->add_flag("--json", json, "JSON output");

    std::filesystem::path secondFile, outPath;
    CLI::App* diff =
        app.add_subcommand("diff", "what differs between two shows, cue by cue and field by field; "
                                   "exit status 0 when they are equal, 1 when they differ, 2 on trouble (as diff)");
    diff->add_option("A", file, "first (earlier) session file")->required();
    diff->add_option("B", secondFile, "second (later) session file")->required();
    diff->add_flag("--json", json, "JSON output");

    MergeRequest merge;
    CLI::App* mergeCmd =
        app.add_subcommand("merge", "merge two shows changed from a common base into one; exit status 0 when clean, "
                                    "1 with conflicts (written only with --ours or --theirs), 2 on trouble");
    mergeCmd->add_option("BASE", merge.Base, "the state both shows started from")->required();
    mergeCmd->add_option("OURS", merge.Here, "the show changed here (the editor's)")->required();
    mergeCmd->add_option("THEIRS", merge.Console, "the show changed on the console")->required();
    mergeCmd->add_option("--out", merge.Out, "merged session file to write")->required();
    CLI::Option* oursOpt = mergeCmd->add_flag("--ours", merge.TakeHere, "conflicts keep OURS");
    mergeCmd->add_flag("--theirs", merge.TakeConsole, "conflicts take THEIRS")->excludes(oursOpt);
    mergeCmd->add_flag("--json", merge.Json, "JSON output");

    bool html = false;
    CLI::App* exportSheet = app.add_subcommand("export", "write the cue sheet (cues and control groups)");
    exportSheet->add_option("FILE", file, "session file")->required();
    CLI::Option* htmlOpt = exportSheet->add_flag("--html", html, "HTML with print styles");
    CLI::Option* exportCsv = exportSheet->add_flag("--csv", csv, "comma-separated tables for spreadsheets");
    // The two formats exclude each other here, and choosing neither is rejected after parsing, so
    // export always gets exactly one.
    htmlOpt->excludes(exportCsv);
    // An empty outPath is how ExportCommand is told to write to standard output.
    exportSheet->add_option("--out", outPath, "file to write (default: standard output)");

    EditRequest rq;
    AddEdit(app, rq, "rename", "rename a cue", {{"CUE", "cue"}, {"NAME", "new name (empty: none)"}});
    AddEdit(app, rq, "renumber", "renumber a range of cues evenly", {{"FIRST", "first cue"}, {"LAST", "last cue"}});
    AddEdit(app, rq, "insert", "insert a copy of a cue after it", {{"AFTER", "cue"}});
    AddEdit(app, rq, "delete", "delete a cue", {{"CUE", "cue"}});
    AddEdit(app, rq, "move", "move a cue to another position", {{"FROM", "cue"}, {"TO", "cue at the new position"}});
    AddEdit(app, rq, "relative", "make a cue relative or absolute", {{"CUE", "cue"}, {"STATE", "on or off"}});
    AddEdit(app, rq, "notes", "replace the notes of a cue", {{"CUE", "cue"}, {"TEXT", "notes (empty: none)"}});
    CLI::App* colour = AddEdit(app, rq, "colour", "set the display colours of a cue", {{"CUE", "cue"}});
    colour->add_option("--text", rq.TextColour, "text colour (#RRGGBB)");
    colour->add_option("--background", rq.BackColour, "background colour (#RRGGBB or default)");
    AddEdit(app, rq, "scope", "switch a recall-scope, flag or relay parameter of a cue",
            {{"CUE", "cue"}, {"PARAM", "cue parameter number (e.g. 244 relays)"}, {"STATE", "on or off"}});

    AddEdit(app, rq, "crossfade", "set the crossfade of a cue, as typed into the cue list (below a minute)",
            {{"CUE", "cue"}, {"TIME", "crossfade (ss:ff, or seconds.hundredths in a decimal show)"}});
    AddEdit(app, rq, "step", "set the step duration of a cue, or switch its step time on or off",
            {{"CUE", "cue"}, {"TIME", "step duration, or on or off"}});
    // The three timecode points share one description pattern. Each pair becomes a subcommand such
    // as "play-to" whose help names "Play To".
    for (const auto& [name, point] :
         {std::pair{"play-from", "Play From"}, std::pair{"play-to", "Play To"}, std::pair{"locate-to", "Locate To"}})
        AddEdit(
            app, rq, name, std::string("set the ") + point + " time of a cue, or switch it on or off",
            {{"CUE", "cue"}, {"TIME", "timecode as typed into the machine control window (empty: off), or on or off"}});

    ChannelCommands channelCommands;
    // Channel and track commands add their own subcommands and keep their own bound values. They
    // are asked whether they ran only after every command defined here has been checked.
    channelCommands.Register(app);
    TrackCommand trackCommand;
    trackCommand.Register(app);

    try {
        // CLI11's vector overload of parse expects the arguments in reverse order, because it
        // consumes them from the back. The original order passed straight through would be read
        // backwards.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // app.exit prints help, version text or the parse error. It returns 0 for --help and
        // --version, which map to ExitOk; every real error maps to ExitUsage.
        const int status = app.exit(e, out, err);
        return status == 0 ? ExitOk : ExitUsage;
    }

    if (info->parsed()) return InfoCommand(file, json, io);
    if (cues->parsed())
        return CuesCommand(file, json ? TableFormat::Json : csv ? TableFormat::Csv : TableFormat::Text, decimal, io);
    if (dump->parsed()) return DumpCommand(file, io);
    if (check->parsed()) return CheckCommand(file, io);
    if (resave->parsed()) return ResaveCommand(file, io);
    if (demo->parsed()) return DemoCommand(folder, io);
    if (recall->parsed()) return RecallCommand(file, cueArg, byIndex, json, io);
    if (diff->parsed()) return DiffCommand(file, secondFile, json, io);
    if (mergeCmd->parsed()) return MergeCommand(merge, io);
    if (exportSheet->parsed()) {
        if (!html && !csv) {
            err << "k7rev export: choose --html or --csv\n";
            return ExitUsage;
        }
        return ExportCommand(file, html ? SheetFormat::Html : SheetFormat::Csv, outPath, io);
    }
    // Any parsed edit subcommand has set rq.Command through its callback.
    if (!rq.Command.empty()) return EditCommand(rq, io);
    // Run returns true when one of its subcommands was parsed and sets status. The status starts
    // at ExitUsage, so a command that leaves it untouched reports bad usage.
    if (int status = ExitUsage; channelCommands.Run(io, status)) return status;
    if (int status = ExitUsage; trackCommand.Run(io, status)) return status;
    // Reached only when no known subcommand was parsed.
    return ExitUsage;
}

} // namespace k7::cli
