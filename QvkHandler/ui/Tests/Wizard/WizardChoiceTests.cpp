// The interface choice page over a find-location step with places of the test's own: as
// many rows as places up to four, the table's texts for a known identifier and the place's
// own for another, and the row ticked is the place that starts.
#include "WizardTestSupport.h"

#include "WorkflowDrivers.h"

#include <HxPKI/Discovery.h>

using namespace wizardtest;
using ui::ItemRef;

namespace {

// Holds the id of the last place started. It is global because the places are created inside the
// step, where the test has no pointer to them.
std::string gStarted;

class Place : public HxUtil::CBase, public HxPKI::IFindLocation {
public:
    explicit Place(std::string id) : id_(std::move(id)) {}
    // Name and description are built from the id, so a row shows whose text it uses:
    // "Orvane_FCP_FL" must appear as "Digital ID file", not as "Name of Orvane_FCP_FL".
    HxUtil::CText GetName() const override { return HxUtil::CText(("Name of " + id_).c_str()); }
    HxUtil::CText GetDescription() const override {
        return HxUtil::CText(("About " + id_).c_str());
    }
    // The pointer refers to id_ and is valid only while this place lives.
    const char* GetID() const override { return id_.c_str(); }
    // Records the choice and adds no step to the workflow.
    void StartWorkflow(HxUtil::Workflow&) override { gStarted = id_; }

private:
    std::string id_;
};

// Offers its places once, whatever the context's providers are.
class SomePlaces : public HxPKI::ChooseFindLocationStep {
public:
    explicit SomePlaces(std::vector<std::string> ids) : ids_(std::move(ids)) {}

protected:
    void Gather(HxPKI::ICredProvider&, HxPKI::Context&,
                HxUtil::IOutputIterator<HxPKI::IFindLocation*>& sink) override {
        // The first call hands over every place, whichever provider it is for. Without this guard
        // a second call would turn two places into four rows.
        if (given_) return;
        given_ = true;
        for (const std::string& id : ids_)
            sink.Put(new Place(id));
    }

private:
    std::vector<std::string> ids_;
    bool given_ = false;
};

class WizardChoice : public WizardTest {};

TEST_F(WizardChoice, RowsFollowThePlacesUpToFour) {
    struct Case {
        const char* what;
        std::vector<std::string> places;
        // Null leaves the page's initial selection untouched.
        const char* tick;
        std::string started;
        // Left empty, it switches off both row loops below, so only the started place is checked.
        std::vector<std::pair<std::string, std::string>> rows; // label, note
    } cases[] = {
        {"a known and an unknown identifier",
         {"Orvane_FCP_FL", "Acme_Place"},
         "rad2",
         "Acme_Place",
         {{"Digital ID file", "Use a digital ID file protected by a password."},
          {"Name of Acme_Place", "About Acme_Place"}}},
        {"six places: four rows",
         {"P1", "P2", "P3", "P4", "P5", "P6"},
         "rad4",
         "P4",
         {{"Name of P1", "About P1"},
          {"Name of P2", "About P2"},
          {"Name of P3", "About P3"},
          {"Name of P4", "About P4"}}},
        {"the first row is chosen unless another is ticked", {"P1", "P2"}, nullptr, "P1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that an id left by the previous case cannot satisfy this one.
        gStarted.clear();
        ui::Script s;
        // The picture is taken before the tick, so it shows the page as it opened.
        s.Dialog("#20142").Snapshot();
        if (c.tick) s.Tick(ItemRef::Code(c.tick));
        s.Press(ItemRef::Code("wzNX"));
        ui::SetScript(s);
        const size_t shots = ui::Snapshots().size();
        WizardWorkflowDriver driver(&engine->Context(), "IDS_CDW_WIZARD_TITLE");
        // Each case needs a new step, since given_ is never reset.
        HxUtil::AppendStep(driver, std::make_unique<SomePlaces>(c.places));
        EXPECT_EQ(driver.run(), 0);
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(gStarted, c.started);
        ASSERT_EQ(ui::Snapshots().size(), shots + 1);
        const std::string shot = ui::Snapshots().back().svg;
        EXPECT_NE(ItemIn(shot, "hdr ").find("Choose where to look for digital IDs."),
                  std::string::npos);
        // Rows count from 0 but item codes from 1: row 0 is "rad1" with "not1".
        for (size_t row = 0; row < c.rows.size(); ++row) {
            const std::string n = std::to_string(row + 1);
            EXPECT_NE(ItemIn(shot, "rad" + n).find(c.rows[row].first), std::string::npos) << n;
            EXPECT_NE(ItemIn(shot, "not" + n).find(c.rows[row].second), std::string::npos) << n;
        }
        // Rows beyond the places must not be drawn: two places check "rad3" and "rad4", while six
        // start past the limit and check nothing.
        for (size_t row = c.places.size(); row < 4 && !c.rows.empty(); ++row)
            EXPECT_EQ(ItemIn(shot, "rad" + std::to_string(row + 1)), "") << "row " << row + 1;
    }
}

} // namespace
