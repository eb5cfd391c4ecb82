/*
 * Checks the channel edits that work on a ChannelFixture show through its EditContext: naming
 * channels, creating, renaming and deleting aliases, and channel set membership, titles and
 * colours. Each test checks the show data, the views' refresh and modified marks, and, with
 * mirroring on, the messages sent over the link, rendered as text by f.Sent().
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChannelFixture.h"

using namespace k7;
using namespace k7::test;
using ::testing::Contains;
using ::testing::ElementsAre;
using Texts = std::vector<std::string>;

namespace {

TEST(SetChannelName, WithoutCurrentNameAliasOnlyTheNameChangesAndIsSent)
{
    ChannelFixture f;
    // With mirroring on, edits are sent over the link and can be checked through f.Sent().
    f.Link.MirroringOn = true;
    const Texts before = f.AliasNames();
    SetChannelName(f.Ctx, 5, "Kick drum with a name longer than the field holds");
    // The name is cut to 31 characters.
    EXPECT_EQ(f.InputEntry(5).Record.Name(), "Kick drum with a name longer th");
    // Channel 5 has no current-name alias, so the alias library is left untouched.
    EXPECT_EQ(f.AliasNames(), before);
    EXPECT_EQ(f.Sent(), (Texts{"Name(T1.5,Kick drum with a name longer th)"}));
    EXPECT_THAT(f.Views.Calls, Contains("MarkChannelSelectorForRefresh()"));
    EXPECT_TRUE(f.Views.Modified);
}

TEST(SetChannelName, RenamesTheCurrentNameAliasWithIt)
{
    ChannelFixture f;
    f.Link.MirroringOn = true;
    const int alias = f.AliasIndex("02 - In2");
    ASSERT_GE(alias, 0);
    SetChannelName(f.Ctx, 2, "Singer");
    // The current-name alias "02 - In2" becomes "02 - Singer" and now sorts first, ahead of "02 -
    // Vox".
    EXPECT_EQ(f.AliasNames(), (Texts{"02 - Singer", "02 - Vox"}));
    EXPECT_EQ(CurrentNameAlias(f.TheShow, 2), 0);
    EXPECT_EQ(GetPreset(f.Aliases(), 0)->Record.Name(), "Singer");
    // The alias text goes out before the channel name.
    EXPECT_EQ(f.Sent(), (Texts{"Text(3000,208," + std::to_string(alias) + ",Singer)", "Name(T1.2,Singer)"}));
}

TEST(CreateAlias, FirstAliasOfAChannelAlsoMakesItsCurrentNameAlias)
{
    ChannelFixture f;
    f.Link.MirroringOn = true;
    const int k = CreateAlias(f.Ctx, 7, "Lead");
    EXPECT_EQ(f.AliasNames(), (Texts{"02 - In2", "02 - Vox", "07 - In7", "07 - Lead"}));
    // Channel 7 had no aliases, so "07 - In7" is made at index 2 and "07 - Lead" sorts after it at
    // 3.
    EXPECT_EQ(k, 3);
    EXPECT_EQ(GetPreset(f.Aliases(), 3)->Record.Name(), "Lead");
    EXPECT_EQ(GetPreset(f.Aliases(), 3)->Record.Id(), Input(7));
    // The current-name alias went first, at index 2; the typed one after it.
    EXPECT_EQ(f.Sent(), (Texts{"Preset(200,0,2,T1.7)", "Text(3000,202,2,07 - In7)", "Preset(200,0,3,T1.7)",
                               "Text(3000,208,3,Lead)"}));

    // A second alias makes only itself.
    f.Link.Sent.clear();
    CreateAlias(f.Ctx, 7, "Backing");
    // "07 - Backing" sorts before "07 - In7", so it takes index 2.
    EXPECT_EQ(f.Sent(), (Texts{"Preset(200,0,2,T1.7)", "Text(3000,208,2,Backing)"}));
}

TEST(CreateAlias, EdgeCases)
{
    ChannelFixture f;
    // The channel's own name: its current-name alias only.
    EXPECT_EQ(CreateAlias(f.Ctx, 8, "In8"), -1);
    EXPECT_THAT(f.AliasNames(), Contains("08 - In8"));
    EXPECT_EQ(f.Aliases().Count(), 3);
    // No such channel.
    EXPECT_EQ(CreateAlias(f.Ctx, 11, "X"), -1);
    // Position 1 holds the channel whose ChannelId number is 4: aliases carry
    // the position, which is the channel's number in the editors.
    CreateAlias(f.Ctx, 1, "Moved");
    EXPECT_THAT(f.AliasNames(), Contains("01 - Moved"));
    EXPECT_THAT(f.AliasNames(), Contains("01 - In4"));
    EXPECT_GE(CurrentNameAlias(f.TheShow, 1), 0);
}

TEST(RenameAndDeleteAlias, KeepTheChannelNumberAndTellTheConsoles)
{
    ChannelFixture f;
    f.Link.MirroringOn = true;
    RenameAlias(f.Ctx, f.AliasIndex("02 - Vox"), "Alto");
    // After the rename, the library is sorted again: "02 - Alto" comes before "02 - In2".
    EXPECT_EQ(f.AliasNames(), (Texts{"02 - Alto", "02 - In2"})); // sorted again
    EXPECT_EQ(GetPreset(f.Aliases(), 0)->Record.Name(), "Alto");
    DeleteAlias(f.Ctx, 0, Input(2));
    EXPECT_EQ(f.AliasNames(), (Texts{"02 - In2"}));
    // The rename went out at the alias's old index 1, and the delete at index 0.
    EXPECT_EQ(f.Sent(), (Texts{"Text(3000,208,1,Alto)", "Preset(203,0,0,T1.2)"}));
    DeleteAlias(f.Ctx, 5, Input(2)); // no such alias
    // A missing index sends nothing more.
    EXPECT_EQ(f.Sent().size(), 2u);
}

TEST(ChannelSets, MembershipTitlesAndColoursAreSessionDataOnly)
{
    ChannelFixture f;
    f.Link.MirroringOn = true;
    ToggleChannelSet(f.Ctx, 3, 7);
    ToggleChannelSet(f.Ctx, 3, 31);
    // Sets 7 and 31 set bits 7 and 31, giving 0x80000080, since In3 started with no sets.
    EXPECT_EQ(f.InputEntry(3).Record.Sets(), 0x80000080u);
    ToggleChannelSet(f.Ctx, 3, 7);
    // Set 32 is out of range, so the toggle is ignored.
    ToggleChannelSet(f.Ctx, 3, 32); // no such set
    EXPECT_EQ(f.InputEntry(3).Record.Sets(), 0x80000000u);
    ClearChannelSets(f.Ctx, 3);
    EXPECT_EQ(f.InputEntry(3).Record.Sets(), 0u);

    f.Views.Calls.clear();
    SetChannelSetTitle(f.Ctx, 5, "Twenty characters!!!");
    // The title is cut to 15 characters.
    EXPECT_EQ(f.TheShow.ChannelSets.Name(5), "Twenty characte");
    SetChannelSetColour(f.Ctx, 5, 0x00112233);
    EXPECT_EQ(f.TheShow.ChannelSets.Colour(5), 0x00112233u);
    EXPECT_THAT(f.Views.Calls, ElementsAre("RepaintChannelSets()", "RepaintChannelSets()"));
    // Set changes are session data only and send nothing to the consoles.
    EXPECT_TRUE(f.Link.Sent.empty());
    EXPECT_TRUE(f.Views.Modified);
}

} // namespace
