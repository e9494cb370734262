/*
 * Turns the argument list into an Arguments struct or a single error line. makeCommandLine
 * registers a handler for each option that checks one value and stores it, and parse then runs
 * checkTogether for rules that span several options, since options may come in any order. Handlers
 * write straight into the caller's Arguments, so that object must outlive the command line. No
 * processor is needed at any point.
 */
#include "SnapshotArguments.h"

#include "CommandLineJuce.h"
#include "ParameterSettings.h"

#include "vocabulary/ParamIDs.h"

namespace SnapshotArguments
{
namespace
{
// The options, each checking its value and storing it in args.
CommandLine makeCommandLine (Arguments& args, const juce::File& workingDirectory)
{
    using CommandLineJuce::handler;
    // The handlers run after this function has returned. They hold args by reference, but copy
    // workingDirectory so that they do not depend on the caller's object.
    CommandLine commandLine ("quorvel-snapshot");
    commandLine.messages.unknown = "unknown argument \"{}\"";
    commandLine.messages.missingValue = "{} needs a value";
    commandLine.messages.unexpectedValue = "{} takes no value";
    commandLine.messages.required = "{} is required";

    // A handler returns an error message, or an empty string once the value is stored; the other
    // options follow the same convention.
    commandLine.value ("--page", "fx|modulation|presets|settings", {}, handler ([&args] (const juce::String& value) {
                           if (! pages.contains (value))
                               return "--page must be fx, modulation, presets or settings, not \"" + value + "\"";
                           args.page = value;
                           return juce::String();
                       }))
        .require();

    // An empty value is refused because getChildFile would resolve it to the working directory
    // itself. An absolute path is taken as it stands.
    commandLine.value ("--presets", "DIR", {}, handler ([&args, workingDirectory] (const juce::String& value) {
                           if (value.isEmpty())
                               return juce::String ("--presets needs a folder");
                           args.presets = workingDirectory.getChildFile (value);
                           return juce::String();
                       }))
        .require();

    commandLine.value ("--output", "FILE.png", {}, handler ([&args, workingDirectory] (const juce::String& value) {
                           if (value.isEmpty())
                               return juce::String ("--output needs a file name");
                           args.output = workingDirectory.getChildFile (value);
                           return juce::String();
                       }))
        .require();

    // Digits only, so "80.5" and "+80" are refused. The empty check is separate because
    // containsOnly accepts an empty string, and the limit of three characters keeps getIntValue
    // from overflowing.
    commandLine.value ("--scale", "50..300", {}, handler ([&args] (const juce::String& value) {
                           if (! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 3
                               || value.getIntValue() < minScale || value.getIntValue() > maxScale)
                               return "--scale must be a whole percentage from 50 to 300, not \"" + value + "\"";
                           args.scale = value.getIntValue();
                           return juce::String();
                       }));

    // Splits at the first "=", so the value may contain more of them. "regen = 0.8" is stored as
    // "regen" and "0.8", while "=0.8" and "regen=" are refused. Whether the parameter exists is
    // not checked here, as that takes a processor.
    commandLine.value ("--set", "ID=VALUE", {}, handler ([&args] (const juce::String& value) {
                           const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
                           const auto text = value.fromFirstOccurrenceOf ("=", false, false).trim();
                           if (! value.contains ("=") || id.isEmpty() || text.isEmpty())
                               return "--set needs ID=VALUE, e.g. regen=0.8, not \"" + value + "\"";
                           args.settings.push_back ({ id, text });
                           return juce::String();
                       }))
        .each();

    // Syntax is checked first, by the parser in RenderArguments, and the ID afterwards, so a
    // malformed value gets the parser's own message. Repeated options are kept in the order given.
    commandLine.value ("--mod", "ID:LFO[:DEPTH[:DIR]]", {}, handler ([&args] (const juce::String& value) {
                           juce::String error;
                           const auto modulation = RenderArguments::parseModulation (value, error);
                           if (! modulation)
                               return error;
                           if (! ParameterSettings::modulatableIDs().contains (modulation->parameterID))
                               return "--mod: \"" + modulation->parameterID + "\" cannot be modulated (one of " + ParameterSettings::modulatableIDs().joinIntoString (", ") + ")";
                           args.modulations.push_back (*modulation);
                           return juce::String();
                       }))
        .each();

    // The match is exact, including case. That the popup also needs the fx page is left to
    // checkTogether, because --page may come later on the line.
    commandLine.value ("--popup", "ID", {}, handler ([&args] (const juce::String& value) {
                           if (! ParameterSettings::modulatableIDs().contains (value))
                               return "--popup needs a parameter that can be modulated (one of " + ParameterSettings::modulatableIDs().joinIntoString (", ") + "), not \"" + value + "\"";
                           args.popup = value;
                           return juce::String();
                       }));

    const auto lastLfo = juce::String (ParamIDs::numLfos);
    commandLine.value ("--lfo", ("1.." + lastLfo).toStdString(), {}, handler ([&args, lastLfo] (const juce::String& value) {
                           const auto lfo = value.getIntValue();
                           // Comparing with the number printed back refuses "03", "+2" and "2x",
                           // which getIntValue alone would read as 3, 2 and 2. Zero is refused
                           // too, as it stands for "not given" in Arguments.
                           if (value != juce::String (lfo) || lfo < 1 || lfo > ParamIDs::numLfos)
                               return "--lfo must be 1 to " + lastLfo + ", not \"" + value + "\"";
                           args.lfo = lfo;
                           return juce::String();
                       }));

    commandLine.value ("--render", "SECONDS", {}, handler ([&args] (const juce::String& value) {
                           const auto seconds = RenderArguments::parseNumber (value);
                           // Written as a negated range so that NaN is refused as well. 60 is
                           // accepted; 0 is not, since leaving the option out already means no
                           // phrase is played.
                           if (! seconds || ! (*seconds > 0.0 && *seconds <= maxRenderSeconds))
                               return "--render must be a number of seconds above 0 and at most "
                                    + juce::String ((int) maxRenderSeconds) + ", not \"" + value + "\"";
                           args.renderSeconds = *seconds;
                           return juce::String();
                       }));

    return commandLine;
}

// What no single option can check; an error message, empty when the arguments are usable.
juce::String checkTogether (const Arguments& args)
{
    // Only a clash with something on disk is an error: a preset folder or output file that does
    // not exist yet passes. The first problem found is the one reported.
    if (args.presets.existsAsFile())
        return "--presets names a file, not a folder";
    if (args.output.isDirectory())
        return "--output names a folder";
    if (args.popup.isNotEmpty() && args.page != "fx")
        return "--popup needs --page fx";
    // A value of 0 means --lfo was not given, so the default passes on any page.
    if (args.lfo != 0 && args.page != "modulation")
        return "--lfo needs --page modulation";

    return {};
}

} // namespace

Result parse (const std::vector<std::string>& args, const juce::File& workingDirectory)
{
    Result result;
    // The handlers fill result.arguments in place, so result has to exist before the command line
    // is built.
    const auto commandLine = makeCommandLine (result.arguments, workingDirectory);
    const auto parsed = commandLine.parse (args);

    // A parse error wins over a help request, and help skips the combined checks. The arguments
    // may be only partly filled in either case, so callers must look at ok() and help before using
    // them.
    if (! parsed.ok())
        result.error = CommandLineJuce::fromUtf8 (parsed.error);
    else if (parsed.help)
        result.help = true;
    else
        result.error = checkTogether (result.arguments);

    return result;
}

juce::String usage()
{
    // Nothing is parsed here, so no handler stores anything. The object only gives the handlers
    // something valid to refer to, and an empty working directory is enough.
    Arguments ignored;
    return CommandLineJuce::fromUtf8 (makeCommandLine (ignored, {}).usageLine());
}
} // namespace SnapshotArguments
