#include "editor/EditorFixture.h"

#include <gtest/gtest.h>

namespace
{
// Where a test's pictures go: a folder of its own under the run's temporary folder (never the
// source tree), emptied first, and left in place afterwards so the pictures can be looked at.
juce::File pictureFolder (const juce::String& name)
{
    const auto* base = std::getenv ("QUORVEL_TEST_TMP");
    const auto root = base != nullptr && *base != 0 ? juce::File (base) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto folder = root.getChildFile ("editor-pictures").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

struct Run
{
    int exitCode = -1;
    juce::String output;
};

Run runProgram (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess process;
    Run run;
    if (! process.start (command))
        return run;

    run.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (timeoutMs))
        process.kill();
    run.exitCode = (int) process.getExitCode();
    return run;
}

// Share of the pixels that are exactly the theme's background colour.
double backgroundShare (const juce::Image& image, juce::Rectangle<int> region = {})
{
    if (region.isEmpty())
        region = image.getBounds();

    int64_t hits = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if ((image.getPixelAt (x, y).getARGB() & 0xffffff) == 0x111111)
                ++hits;
    return (double) hits / (double) (region.getWidth() * region.getHeight());
}

// Number of pixels in which two same-sized pictures differ, within region when one is given.
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region = {})
{
    if (region.isEmpty())
        region = a.getBounds();

    int count = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}

// Runs the snapshot tool at 100 % into folder/name.png and loads the picture; checks that it is
// the editor's size and neither blank nor garbage. An invalid image when the tool failed.
juce::Image snapshot (const juce::File& folder, const juce::String& name, const juce::StringArray& options)
{
    const auto file = folder.getChildFile (name + ".png");
    juce::StringArray command { QUORVEL_SNAPSHOT_PATH, "--presets", folder.getChildFile ("presets").getFullPathName(),
                                "--output", file.getFullPathName() };
    command.addArray (options);

    const auto run = runProgram (command, 60000);
    if (run.exitCode != 0)
    {
        ADD_FAILURE() << name << ": exit " << run.exitCode << " " << run.output;
        return {};
    }

    const auto image = juce::ImageFileFormat::loadFrom (file);
    if (! image.isValid())
    {
        ADD_FAILURE() << name << ": no picture at " << file.getFullPathName();
        return {};
    }

    EXPECT_EQ (image.getBounds(), EditorTest::designAt (100)) << name;
    const auto share = backgroundShare (image);
    EXPECT_GT (share, 0.6) << name;
    EXPECT_LT (share, 0.999) << name;
    return image;
}

// Where a component of the editor sits in a 100 % picture of it.
juce::Rectangle<int> areaOf (QuorvelAudioProcessorEditor& editor, juce::Component& c)
{
    return editor.getLocalArea (c.getParentComponent(), c.getBounds());
}

// A real editor, only to learn where the tool's pictures put things.
struct PictureLayoutTest : EditorTest::EditorFixture
{
    void SetUp() override { openEditor(); }
};
} // namespace

TEST (EditorPictures, the_snapshot_tool_renders_each_page_at_100_and_150_percent)
{
    const auto folder = pictureFolder ("snapshots");
    const auto presets = folder.getChildFile ("presets");
    const juce::StringArray pageNames { "fx", "modulation", "presets", "settings" };

    for (const auto scale : { 100, 150 })
    {
        std::vector<juce::Image> images;
        for (const auto& page : pageNames)
        {
            const auto file = folder.getChildFile (page + "-" + juce::String (scale) + ".png");
            const auto run = runProgram ({ QUORVEL_SNAPSHOT_PATH, "--page", page, "--presets", presets.getFullPathName(),
                                           "--output", file.getFullPathName(), "--scale", juce::String (scale) },
                                         60000);
            ASSERT_EQ (run.exitCode, 0) << run.output;

            const auto image = juce::ImageFileFormat::loadFrom (file);
            ASSERT_TRUE (image.isValid()) << file.getFullPathName();
            EXPECT_EQ (image.getBounds(), EditorTest::designAt (scale)) << page;
            // Mostly the ground colour, but with something drawn on it.
            const auto share = backgroundShare (image);
            EXPECT_GT (share, 0.6) << page;
            EXPECT_LT (share, 0.999) << page;
            images.push_back (image);
        }

        // The four pages differ from one another below their headers.
        for (size_t i = 0; i < images.size(); ++i)
            for (size_t j = i + 1; j < images.size(); ++j)
                EXPECT_GT (differingPixels (images[i], images[j]), 100) << pageNames[(int) i] << " " << pageNames[(int) j];
    }

    // The preset folder given was used, not the user's.
    EXPECT_TRUE (presets.getChildFile ("Init.quorvel").existsAsFile());
    std::cout << "[ snapshots ] " << folder.getFullPathName() << std::endl;
}

TEST_F (PictureLayoutTest, the_snapshot_tool_shows_modulation_and_the_assignment_popup_on_the_fx_page)
{
    const auto folder = pictureFolder ("fx-live");
    const juce::StringArray modulated { "--page", "fx", "--set", "lfo1Rate=3", "--set", "lfo2Shape=square",
                                        "--mod", "regen:1:0.8:bipolar", "--mod", "size:1", "--mod", "contentionMode:2:1" };

    auto withPopup = modulated;
    withPopup.addArray ({ "--popup", "regen" });

    struct Case
    {
        const char* name;
        juce::StringArray options;
    };
    const Case cases[] = {
        { "plain", { "--page", "fx" } },
        { "modulated", modulated },
        { "popup", withPopup },
        { "live",
          { "--page", "fx", "--set", "freeze=on", "--set", "grainSync=on", "--set", "syncDiv=1/8t", "--set", "pitchSpread=12",
            "--set", "scale=pentatonic" } },
        { "rendered", { "--page", "fx", "--render", "4", "--set", "reverse=0.4" } },
    };

    std::vector<juce::Image> images;
    for (const auto& c : cases)
        images.push_back (snapshot (folder, c.name, c.options));
    for (const auto& image : images)
        ASSERT_TRUE (image.isValid());

    auto& page = editor->fxPage;
    const auto regenRow = areaOf (*editor, page.regenSlider);
    const auto sizeRow = areaOf (*editor, page.sizeSlider);
    const auto clipRow = areaOf (*editor, page.clipRow);
    const auto& plain = images[0];
    const auto& live = images[1];
    const auto& popup = images[2];

    // Modulated rows change (filled square, live dot and value); an untouched row does not.
    EXPECT_GT (differingPixels (plain, live, regenRow), 20);
    EXPECT_GT (differingPixels (plain, live, sizeRow), 20);
    EXPECT_GT (differingPixels (plain, live, clipRow), 20);
    EXPECT_EQ (differingPixels (plain, live, areaOf (*editor, page.dampSlider)), 0);

    // The popup opens under the regen row, over rows that are otherwise the same in both
    // pictures: its frame, title and slot rows are drawn there. Outside it nothing changes.
    const auto underRegen = areaOf (*editor, page.blendSlider).getUnion (areaOf (*editor, page.reverseSlider));
    EXPECT_GT (differingPixels (live, popup, underRegen), 500);
    EXPECT_EQ (differingPixels (live, popup, areaOf (*editor, page.header)), 0);

    // Each live row shows its setting; the effect rows above them stay as they were.
    const auto& set = images[3];
    for (auto* row : std::initializer_list<juce::Component*> { &page.freezeRow, &page.grainSyncRow, &page.syncDivRow,
                                                               &page.pitchSpreadSlider, &page.scaleRow })
        EXPECT_GT (differingPixels (plain, set, areaOf (*editor, *row)), 20) << row->getBounds().toString();
    const auto effectRows = areaOf (*editor, page.sizeSlider).getUnion (areaOf (*editor, page.levelSlider));
    EXPECT_EQ (differingPixels (plain, set, effectRows), 0);

    // After four seconds of the phrase the memory view shows an outline and grains; with
    // nothing heard it is an empty frame.
    const auto& rendered = images[4];
    const auto view = areaOf (*editor, page.memoryView);
    EXPECT_GT (differingPixels (plain, rendered, view), 1000);
    EXPECT_EQ (differingPixels (plain, images[1], view), 0);
    std::cout << "[ fx pictures ] " << folder.getFullPathName() << std::endl;
}

TEST_F (PictureLayoutTest, the_snapshot_tool_shows_each_lfo_shape_synced_or_free_with_or_without_routing)
{
    const auto folder = pictureFolder ("modulation-live");
    const juce::StringArray shapes { "sine", "triangle", "ramp", "square", "random" };

    // pictures[shape][synced][routed], all of LFO 2 (a tab other than the one the page opens on).
    juce::Image pictures[5][2][2];
    for (int shape = 0; shape < shapes.size(); ++shape)
        for (const auto synced : { 0, 1 })
            for (const auto routed : { 0, 1 })
            {
                juce::StringArray options { "--page", "modulation", "--lfo", "2", "--set", "lfo2Shape=" + shapes[shape],
                                            "--set", "lfo2Sync=" + juce::String (synced), "--set", "lfo2Rate=2.5" };
                if (routed == 1)
                    options.addArray ({ "--mod", "regen:2:0.7", "--mod", "size:2:0.4:bipolar" });

                const auto name = shapes[shape] + (synced == 1 ? "-synced" : "-free") + (routed == 1 ? "-routed" : "");
                pictures[shape][synced][routed] = snapshot (folder, name, options);
                ASSERT_TRUE (pictures[shape][synced][routed].isValid());
            }

    auto& page = editor->modulationPage;
    const auto display = areaOf (*editor, page.display);
    const auto rateRow = areaOf (*editor, page.blocks[1]->rate);
    const auto routingRow = editor->getLocalArea (&page, page.routingArea);

    // Every shape draws its own curve (a moving dot alone changes far fewer pixels).
    for (int a = 0; a < shapes.size(); ++a)
        for (int b = a + 1; b < shapes.size(); ++b)
            EXPECT_GT (differingPixels (pictures[a][0][0], pictures[b][0][0], display), 300) << shapes[a] << " " << shapes[b];

    for (int shape = 0; shape < shapes.size(); ++shape)
        for (const auto synced : { 0, 1 })
        {
            SCOPED_TRACE (shapes[shape] + (synced == 1 ? " synced" : " free"));
            const auto& unrouted = pictures[shape][synced][0];
            const auto& routed = pictures[shape][synced][1];
            // The routing row names the parameters instead of "--"; the rate row stays as it was.
            EXPECT_GT (differingPixels (unrouted, routed, routingRow), 30);
            EXPECT_EQ (differingPixels (unrouted, routed, rateRow), 0);
        }

    for (int shape = 0; shape < shapes.size(); ++shape)
        for (const auto routed : { 0, 1 })
        {
            SCOPED_TRACE (shapes[shape] + (routed == 1 ? " routed" : ""));
            // Synced, the rate row shows a division and "bpm" instead of hertz.
            EXPECT_GT (differingPixels (pictures[shape][0][routed], pictures[shape][1][routed], rateRow), 30);
            EXPECT_EQ (differingPixels (pictures[shape][0][routed], pictures[shape][1][routed], routingRow), 0);
        }

    // Only the random shape offers new steps: its corner, where "new" sits, differs from the sine's.
    const auto newButton = editor->getLocalArea (&page.display, page.display.newButton.getBounds());
    EXPECT_GT (differingPixels (pictures[0][0][0], pictures[4][0][0], newButton), 10);
    EXPECT_EQ (differingPixels (pictures[0][0][0], pictures[3][0][0], newButton), 0);
    std::cout << "[ modulation pictures ] " << folder.getFullPathName() << std::endl;
}

TEST (EditorPictures, the_snapshot_tool_refuses_bad_arguments_with_one_line)
{
    const auto folder = pictureFolder ("bad-arguments");
    const auto out = folder.getChildFile ("x.png").getFullPathName();
    const auto presets = folder.getChildFile ("presets").getFullPathName();

    const juce::StringArray cases[] = {
        {},
        { "--page", "mixer", "--presets", presets, "--output", out },
        { "--page", "fx", "--presets", presets, "--output", out, "--scale", "49" },
        { "--page", "fx", "--presets", presets, "--output", out, "--scale", "150%" },
        { "--page", "fx", "--presets", presets, "--output", out, "--scale" },
        { "--page", "fx", "--output", out },
        { "--page", "fx", "--presets", presets },
        { "--page", "fx", "--presets", presets, "--output", out, "--colour", "red" },
        { "--page", "fx", "--presets", presets, "--output", folder.getFullPathName() },
        { "--page", "fx", "--presets", presets, "--output", out, "--set", "nosuch=1" },
        { "--page", "fx", "--presets", presets, "--output", out, "--set", "regen=7" },
        { "--page", "fx", "--presets", presets, "--output", out, "--set", "lfo1Shape=blob" },
        { "--page", "fx", "--presets", presets, "--output", out, "--set", "regen" },
        { "--page", "fx", "--presets", presets, "--output", out, "--mod", "regen:5" },
        { "--page", "fx", "--presets", presets, "--output", out, "--mod", "lfo1Rate:1" },
        { "--page", "fx", "--presets", presets, "--output", out, "--mod", "regen:1:0.5:sideways" },
        { "--page", "fx", "--presets", presets, "--output", out, "--popup", "lfo1Rate" },
        { "--page", "modulation", "--presets", presets, "--output", out, "--popup", "regen" },
        { "--page", "modulation", "--presets", presets, "--output", out, "--lfo", "5" },
        { "--page", "fx", "--presets", presets, "--output", out, "--lfo", "2" },
        { "--page", "fx", "--presets", presets, "--output", out, "--render", "0" },
        { "--page", "fx", "--presets", presets, "--output", out, "--render", "61" },
        { "--page", "fx", "--presets", presets, "--output", out, "--render", "4s" },
    };

    for (const auto& arguments : cases)
    {
        auto command = arguments;
        command.insert (0, QUORVEL_SNAPSHOT_PATH);
        const auto run = runProgram (command, 30000);
        SCOPED_TRACE (arguments.joinIntoString (" "));
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trimEnd()).size(), 1) << run.output;
        EXPECT_TRUE (run.output.startsWith ("quorvel-snapshot: ")) << run.output;
    }
    EXPECT_FALSE (juce::File (out).exists());

    const auto help = runProgram ({ QUORVEL_SNAPSHOT_PATH, "--help" }, 30000);
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("usage: quorvel-snapshot")) << help.output;
    folder.deleteRecursively();
}

#if QUORVEL_HAS_STANDALONE
TEST (EditorPictures, the_standalone_application_shows_the_editor_in_its_window_on_a_virtual_display)
{
    for (const auto* tool : { "xvfb-run", "xwd", "convert" })
        if (runProgram ({ "/bin/sh", "-c", juce::String ("command -v ") + tool }, 10000).exitCode != 0)
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";

    const auto folder = pictureFolder ("standalone");
    const auto home = folder.getChildFile ("home");
    const auto presets = folder.getChildFile ("presets");
    const auto stop = folder.getChildFile ("stop");
    home.createDirectory();

    // Inside a private X server the shell starts the application, takes a screenshot every
    // second until told to stop (or for 40 s), then ends the application it started, and only it.
    const juce::String script = R"(
"$APP" >/dev/null 2>&1 &
app=$!
i=0
while [ $i -lt 40 ] && [ ! -e "$DIR/stop" ]; do
    sleep 1
    i=$((i + 1))
    xwd -root -silent > "$DIR/screen.xwd" && convert "xwd:$DIR/screen.xwd" "png:$DIR/next.png" && mv "$DIR/next.png" "$DIR/screen-$i.png"
done
kill $app 2>/dev/null
sleep 1
kill -9 $app 2>/dev/null
wait $app 2>/dev/null
exit 0
)";

    juce::ChildProcess shell;
    ASSERT_TRUE (shell.start (juce::StringArray { "/usr/bin/env", "HOME=" + home.getFullPathName(),
                                                  "QUORVEL_PRESET_DIR=" + presets.getFullPathName(),
                                                  "APP=" QUORVEL_STANDALONE_PATH, "DIR=" + folder.getFullPathName(),
                                                  "timeout", "-k", "5", "90",
                                                  "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "sh", "-c", script },
                              0));

    // The editor's ground fills most of its window; a blank or black screen has none of it.
    const auto showsEditor = [] (const juce::Image& image) {
        return image.isValid()
            && backgroundShare (image) * image.getWidth() * image.getHeight() > 0.8 * PageLayout::designWidth * PageLayout::designHeight;
    };

    juce::File shown;
    for (int next = 1; shown == juce::File() && shell.isRunning();)
    {
        const auto file = folder.getChildFile ("screen-" + juce::String (next) + ".png");
        if (! file.existsAsFile())
        {
            juce::Thread::sleep (100);
            continue;
        }
        if (showsEditor (juce::ImageFileFormat::loadFrom (file)))
            shown = file;
        ++next;
    }
    stop.create();

    EXPECT_TRUE (shell.waitForProcessToFinish (60000));
    if (shell.isRunning())
        shell.kill();

    ASSERT_NE (shown, juce::File()) << "no screenshot in " << folder.getFullPathName() << " shows the editor";
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (shown).getWidth(), 1024);

    // The preset folder given was used.
    EXPECT_TRUE (presets.getChildFile ("Init.quorvel").existsAsFile());
    std::cout << "[ standalone ] " << shown.getFullPathName() << std::endl;
}
#endif
