// The conformer search's files and comparisons without a search: the job
// and restart files written and read back field by field and refused when
// damaged, over a capacity or naming another folder; Kabsch superposition
// against numpy's SVD and RDKit's AlignMol (tests/tools/kqfx_superpose_oracle.py
// made tests/data/kqfx/superpose_cases.txt); the comparison methods on
// rotated, mirrored and renumbered copies; the stop rules; the result sort.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/superpose.h"
#include "files/newstructure.h"
#include "formats/vrx.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "search/kqfx.h"
#include "search/kqfxtext.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"

namespace {

using vxtest::ScratchDir;

// A settings record with a distinct value in every field the job file carries.
KqfxSet filled_settings()
{
    // The record starts as a copy of the freshly reset global settings, so whatever is not
    // assigned below holds its reset value. Calling this function therefore also resets kqfxset
    // itself, and a test that wants the filled record there has to assign the result afterwards.
    reset_kqfx();
    KqfxSet s = kqfxset;
    std::snprintf(s.jobname, sizeof s.jobname, "alpha");
    std::snprintf(s.jobfile, sizeof s.jobfile, "alpha.vrx");
    std::snprintf(s.result1, sizeof s.result1, "alpha1.vrx");
    std::snprintf(s.result2, sizeof s.result2, "alpha2.vrx");
    std::snprintf(s.includefile, sizeof s.includefile, "seeds.vrx");
    std::snprintf(s.Comment, sizeof s.Comment, "two words and more");
    s.includeflag = 1;
    s.includefmt = 7;
    s.Method = 2;
    s.Seed = 4242;
    s.Lnant = 0;
    s.Heat = 1;
    s.Dopi = 1;
    s.Chig = 0;
    s.Bad15 = 0;
    s.Hbond = 0;
    s.Ecut = 0;
    s.Hybrid = 0;
    s.stop = 7;
    s.min = 33;
    s.dup = 17;
    s.max = 999;
    s.Comp = 5;
    // Comp 5 and 23 atoms show up in the restart text as the line "5 23", which the
    // damaged-restart test looks for and edits. The atom list runs from 3 to 25, so no entry
    // equals its own index and a reader that is off by one shows.
    s.nCompA = 23;
    for (int k = 0; k < 23; ++k)
        s.CompA[static_cast<std::size_t>(k)] = k + 3;
    s.Compmet = 1;
    s.Compmet2 = 0;
    // The query counts and the first bond row are also search keys: the damaged-restart test finds
    // "1 2 1 1" and "3", "1 2 120" in the formatted text. A change to these values has to be made
    // there as well.
    s.querylist.ndis = 2;
    s.querylist.dis[0] = {1, 2};
    s.querylist.dis[1] = {3, 4};
    s.querylist.nang = 1;
    s.querylist.ang[0] = {5, 6, 7};
    s.querylist.ntor = 1;
    s.querylist.tor[0] = {8, 9, 10, 11};
    s.querylist.npmr = 1;
    s.querylist.pmr[0] = {12, 13};
    s.NumRings = 2;
    // Ring r has 6 + r atoms, numbered from 20 * r + 1: ring 0 holds atoms 1 to 6, ring 1 atoms 21
    // to 27. The different sizes and number ranges make swapped rings visible. Atoms, closure
    // bonds, dihedrals and angles are indexed with the ring last, while ringbonds has the ring
    // first.
    for (int r = 0; r < 2; ++r) {
        const auto u = static_cast<std::size_t>(r);
        s.RingSize[u] = 6 + r;
        for (int k = 0; k < 6 + r; ++k)
            s.ringatoms[static_cast<std::size_t>(k)][u] = 20 * r + k + 1;
        for (int c = 0; c < 4; ++c)
            s.Clo_Bond[static_cast<std::size_t>(c)][u] = 20 * r + c + 2;
        s.Clo_Dihed[0][u] = 20 * r + 1;
        s.Clo_Dihed[1][u] = 20 * r + 6;
        s.RngReso[u] = 30 + r;
        s.Clo_Ang[0][u] = 109.5f + r;
        s.Clo_Ang[1][u] = 111.25f;
        s.Clo_Dist[u] = 1.54f;
        s.nringbonds[u] = 2;
        s.ringbonds[u][0] = {20 * r + 1, 20 * r + 2, 30};
        s.ringbonds[u][1] = {20 * r + 3, 20 * r + 4, 60};
    }
    s.NumBonds = 3;
    s.Bond[0] = {1, 2, 120};
    s.Bond[1] = {2, 3, 30};
    s.Bond[2] = {3, 4, 0};
    s.Ewindow = 4.25f;
    s.BoltzTemp = 310.5f;
    s.Min_contact = 2.5f;
    s.Ecutoff = 0.25f;
    s.CRMS = 0.3f;
    s.Ewindow2 = 2.75f;
    return s;
}

// Every field the job file carries, compared.
void expect_same_job_fields(const KqfxSet& a, const KqfxSet& b)
{
    EXPECT_STREQ(a.jobname, b.jobname);
    EXPECT_STREQ(a.jobfile, b.jobfile);
    EXPECT_STREQ(a.result1, b.result1);
    EXPECT_STREQ(a.result2, b.result2);
    EXPECT_STREQ(a.includefile, b.includefile);
    EXPECT_STREQ(a.Comment, b.Comment);
    // Walking over pointers to members keeps the list of compared fields in one place. A new int
    // setting that goes into the job file must be added here, otherwise a round trip that loses it
    // still passes.
    for (auto f : {&KqfxSet::includeflag, &KqfxSet::includefmt, &KqfxSet::Method, &KqfxSet::Seed, &KqfxSet::Lnant,
                   &KqfxSet::Heat, &KqfxSet::Dopi, &KqfxSet::Chig, &KqfxSet::Bad15, &KqfxSet::Hbond,
                   &KqfxSet::Ecut, &KqfxSet::Hybrid, &KqfxSet::stop, &KqfxSet::min, &KqfxSet::dup,
                   &KqfxSet::max, &KqfxSet::Comp, &KqfxSet::nCompA, &KqfxSet::Compmet, &KqfxSet::Compmet2,
                   &KqfxSet::NumRings, &KqfxSet::NumBonds})
        EXPECT_EQ(a.*f, b.*f);
    // These six settings may differ by the few units in the last place that EXPECT_FLOAT_EQ allows
    // after going through text. The closure angles and distances further down are compared
    // exactly.
    for (auto f : {&KqfxSet::Ewindow, &KqfxSet::BoltzTemp, &KqfxSet::Min_contact, &KqfxSet::Ecutoff,
                   &KqfxSet::CRMS, &KqfxSet::Ewindow2})
        EXPECT_FLOAT_EQ(a.*f, b.*f);
    // The tables are compared whole, unused slots included. Both records begin from reset_kqfx, so
    // a reader that writes past the stated count, or leaves something in a spare slot, fails here
    // even when the used entries agree.
    EXPECT_EQ(a.CompA, b.CompA);
    EXPECT_EQ(a.RingSize, b.RingSize);
    EXPECT_EQ(a.ringatoms, b.ringatoms);
    EXPECT_EQ(a.Clo_Bond, b.Clo_Bond);
    EXPECT_EQ(a.Clo_Dihed, b.Clo_Dihed);
    EXPECT_EQ(a.RngReso, b.RngReso);
    EXPECT_EQ(a.Clo_Ang, b.Clo_Ang);
    EXPECT_EQ(a.Clo_Dist, b.Clo_Dist);
    EXPECT_EQ(a.nringbonds, b.nringbonds);
    EXPECT_EQ(a.ringbonds, b.ringbonds);
    EXPECT_EQ(a.Bond, b.Bond);
    EXPECT_EQ(a.querylist.ndis, b.querylist.ndis);
    EXPECT_EQ(a.querylist.nang, b.querylist.nang);
    EXPECT_EQ(a.querylist.ntor, b.querylist.ntor);
    EXPECT_EQ(a.querylist.npmr, b.querylist.npmr);
    EXPECT_EQ(a.querylist.dis, b.querylist.dis);
    EXPECT_EQ(a.querylist.ang, b.querylist.ang);
    EXPECT_EQ(a.querylist.tor, b.querylist.tor);
    EXPECT_EQ(a.querylist.pmr, b.querylist.pmr);
}

// The fixture adds nothing to StateTest. The tests work on process-wide data (kqfxset, kqfxrun,
// atoms, natom, the directory and file name buffers), so each one has to set up what it reads
// before calling the code under test.
class KqfxFiles : public vxtest::StateTest {};

TEST_F(KqfxFiles, JobFileRoundTripsEveryField)
{
    const KqfxSet want = filled_settings();
    kqfxset = want;
    // The formatter takes its settings from the global kqfxset, which is why the wanted record was
    // copied there first. The format number 7 is passed separately and has to come back through
    // the last argument of the parser.
    const std::string text = format_kqfx_job(7);
    EXPECT_NE(text.find("Bad15 0"), std::string::npos);
    EXPECT_NE(text.find("CompA 23\n"), std::string::npos);
    // Without this reset the parser would start from the wanted values, and a field missing from
    // the text would still compare equal.
    reset_kqfx();
    KqfxSet got = kqfxset;
    int ff = 0;
    ASSERT_EQ(parse_kqfx_job(text, got, ff), "");
    EXPECT_EQ(ff, 7);
    expect_same_job_fields(want, got);
}

TEST_F(KqfxFiles, JobFileKeywordsOfTheSecondCycleAndTouchingNumbers)
{
    reset_kqfx();
    KqfxSet s = kqfxset;
    int ff = 0;
    // The same keyword goes to a different field on either side of Second_cycle: the first
    // Ewindow, 5.5, sets Ewindow and the second, 1.25, sets Ewindow2. Compmet after the marker
    // likewise lands in Compmet2, and the two file names after it belong to the second cycle.
    ASSERT_EQ(parse_kqfx_job("a.vrx a1.vrx\nBad15 0 Ewindow 5.5\nSecond_cycle\nx1.vrx\nx2.vrx\nEwindow 1.25 Compmet 0\n",
                             s, ff),
              "");
    EXPECT_EQ(s.Bad15, 0);
    EXPECT_FLOAT_EQ(s.Ewindow, 5.5f);
    EXPECT_FLOAT_EQ(s.Ewindow2, 1.25f);
    EXPECT_EQ(s.Compmet2, 0);
    EXPECT_STREQ(s.result2, "x2.vrx");
    // A word that is no keyword ends the reading; what came before stays.
    s = kqfxset;
    ASSERT_EQ(parse_kqfx_job("a.vrx a1.vrx\nSeed 5 Bogus 3\nMethod 2\n", s, ff), "");
    // Seed stands before the unknown word and is taken. Method 2 stands after it and is not
    // reached, so Method keeps the 3 it had from the reset. The return value is still the empty
    // string, which means success.
    EXPECT_EQ(s.Seed, 5);
    EXPECT_EQ(s.Method, 3);
}

TEST_F(KqfxFiles, JobFilesOverCapacityDamagedOrNamingOtherFoldersAreRefused)
{
    // The cases fall into three groups: counts too large for their tables, text that is cut short
    // or has an impossible value, and file names that lead out of the job's folder. In the
    // "damaged" group, three bonds are announced but two given, a bond names atom 99999, and
    // Method has no value.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"a.vrx a1.vrx\nNumBonds 51\n", "more bonds"},
        {"a.vrx a1.vrx\nNumRings 5\n", "more rings"},
        {"a.vrx a1.vrx\nNumRings 1\nRingSize 31\n", "more atoms"},
        {"a.vrx a1.vrx\nCompA 51\n", "comparison atoms"},
        {"a.vrx a1.vrx\nQ_Dis 201\n", "more queries"},
        {"a.vrx a1.vrx\nNumBonds 3\nBond 1 2 120\nBond 2 3 120\n", "damaged"},
        {"a.vrx a1.vrx\nNumBonds 1\nBond 1 99999 120\n", "damaged"},
        {"a.vrx a1.vrx\nMethod\n", "damaged"},
        {"../a.vrx a1.vrx\n", "outside its folder"},
        {"a.vrx C:\\\\x.vrx\n", "outside its folder"},
        {"a.vrx a1.vrx\nInclude 7\n/etc/passwd\n", "outside its folder"},
        {"", "damaged"},
    };
    for (const auto& c : cases) {
        reset_kqfx();
        KqfxSet s = kqfxset;
        int ff = 0;
        // The parser reports a refusal through the returned text, empty meaning accepted. Looking
        // for a fragment of it shows that the case was refused for its own reason and not for some
        // other defect in the short text.
        const std::string err = parse_kqfx_job(c.text, s, ff);
        EXPECT_NE(err.find(c.says), std::string::npos) << c.text << " -> " << err;
    }
}

TEST_F(KqfxFiles, RefusedJobFileChangesNothingAndTooLargeIsNotRead)
{
    ScratchDir dir("kqfxjob");
    kqfxset = filled_settings();
    const KqfxSet before = kqfxset;
    std::snprintf(indir, sizeof indir, "%s", dir.str().c_str());
    std::snprintf(inname, sizeof inname, "bad.kqf");
    // Method 1 comes before the bond count that gets the file refused. A reader that wrote
    // straight into kqfxset would have changed Method from 2 to 1 by then, so this order tests
    // that the settings are replaced after the whole file is accepted.
    dir.write("bad.kqf", "a.vrx a1.vrx\nMethod 1\nNumBonds 60\n");
    EXPECT_NE(read_kqfx_job(), "");
    // The comparison covers the bytes of the whole record, so it also catches changes to settings
    // that the job file does not carry.
    EXPECT_EQ(std::memcmp(&before, &kqfxset, sizeof before), 0);
    // The content is nothing but blanks, which would be refused as damaged if it were parsed. The
    // words "too large" in the message show that the size was judged first.
    dir.write("bad.kqf", std::string(KQFX_MAX_FILE_BYTES + 10, ' '));
    EXPECT_NE(read_kqfx_job().find("too large"), std::string::npos);
    // A good file whose starting structure is missing is refused as well.
    dir.write("bad.kqf", "nothere.vrx n1.vrx\nMethod 1\n");
    EXPECT_NE(read_kqfx_job().find("nothere.vrx"), std::string::npos);
    EXPECT_EQ(std::memcmp(&before, &kqfxset, sizeof before), 0);
}

TEST_F(KqfxFiles, SavingAJobNamedLikeItsStructureKeepsBothFiles)
{
    ScratchDir dir("kqfxsave");
    natom = 2;
    atoms[1] = Atom{};
    atoms[2] = Atom{};
    atoms[1].atnum = atoms[2].atnum = 6;
    atoms[1].type = atoms[2].type = atoms[1].type_qfx = atoms[2].type_qfx = 1;
    atoms[2].x = 1.54;
    std::snprintf(outdir, sizeof outdir, "%s", dir.str().c_str());
    // The output name has to be in place before the two calls below, since the names of the job
    // and structure files follow from it: ethane.vrx leads to ethane.job beside it.
    std::snprintf(outname, sizeof outname, "ethane.vrx");
    set_kqfx_defaults();
    ASSERT_EQ(write_kqfx_job(), "");
    // Both files are opened and their first lines read, because a job written under the
    // structure's own name would replace it. The job must start with the structure's file name and
    // the structure file with its VRX header.
    std::ifstream job(dir.file("ethane.job")), vrx(dir.file("ethane.vrx"));
    std::string first;
    std::getline(job, first);
    EXPECT_EQ(first, "ethane.vrx");
    std::string head;
    std::getline(vrx, head);
    EXPECT_EQ(head.rfind("{VRX", 0), 0u);
}

// Restart files: every settings and run field, the tables of every stored
// conformer (more than were kept), and doubles at full precision.
TEST_F(KqfxFiles, RestartFileRoundTripsEveryField)
{
    kqfxset = filled_settings();
    kqfxset.contactcut = 1.5f;
    kqfxset.ecutoff2 = 0.2f;
    kqfxset.restartflag = 1;
    kqfxset.spare990 = 991;
    kqfxset.spare1 = 11;
    kqfxset.spare6 = 66;
    KqfxRun& r = kqfxrun;
    std::snprintf(r.tmpfile, sizeof r.tmpfile, "alpha.tmp");
    std::snprintf(r.rmsfile, sizeof r.rmsfile, "alpha.rms");
    std::snprintf(r.pkmfile, sizeof r.pkmfile, "alpha.pkm");
    std::snprintf(r.rstfile, sizeof r.rstfile, "alpha.rst");
    r.nheavy = 4;
    r.nsearched = 3;
    r.movekind = 2;
    r.hybridflag = 1;
    r.elimit = 1000.1f;
    r.nminimized = 55;
    // Three conformers are kept but five records are stored, and the tables below are filled from
    // 1 to 5. A writer that went by nfound instead of nrecords would lose entries 4 and 5.
    r.nfound = 3;
    r.iprevlow = 2;
    r.ilowest = 3;
    r.ilowrec = 4;
    r.ndup = 6;
    r.nhigh = 9;
    r.nrecords = 5;
    r.ilastfound = 5;
    r.lastnewmin = 40;
    r.searchended = 1;
    // The energies have more digits than a short decimal format carries, and they are compared
    // with EXPECT_EQ after reading. The file must therefore write enough digits to give back the
    // same double.
    r.emin = -12.345678901234;
    r.ecur = 3.0000000001;
    r.espare = 0.5;
    r.tmove = 17;
    r.nfailures = 2;
    r.lastresult = 7;
    r.ncontactbad = 1;
    for (int k = 1; k <= 5; ++k) {
        const auto u = static_cast<std::size_t>(k);
        r.timesfound[u] = k + 1;
        r.confE[u] = -12.3456789f + static_cast<float>(k) * 1.1f;
        // Dividing 100 by k gives values such as 33.333 for k = 3 that have no short decimal form,
        // so a table printed with few digits fails the exact comparisons at the end.
        r.confHf[u] = 100.0f / static_cast<float>(k);
        r.confDip[u] = 0.1f * static_cast<float>(k);
        r.confIx[u] = 11.1f * static_cast<float>(k);
        r.confIy[u] = 22.2f;
        r.confIz[u] = 33.3f;
    }
    // The state of the random generator is part of the restart file, so that a continued search
    // goes on with the same sequence. It is set before formatting and comes back through its own
    // argument of the parser.
    kqfx_set_rand_state(123456789u);
    const std::string text = format_kqfx_restart();
    const KqfxSet ws = kqfxset;
    // The wanted settings and run are copied before reset_kqfx is called, and the parser then
    // fills separate records that begin from the state after the reset. Being static, the run
    // records with their tables take no stack space.
    static KqfxRun wr;
    wr = kqfxrun;
    reset_kqfx();
    KqfxSet gs = kqfxset;
    // Not in the file: they keep their values.
    std::snprintf(gs.Comment, sizeof gs.Comment, "%s", ws.Comment);
    gs.Hybrid = ws.Hybrid;
    static KqfxRun gr;
    gr = kqfxrun;
    uint32_t rng = 0;
    ASSERT_EQ(parse_kqfx_restart(text, gs, gr, rng), "");
    EXPECT_EQ(rng, 123456789u);
    expect_same_job_fields(ws, gs);
    for (auto f : {&KqfxSet::restartflag, &KqfxSet::spare990, &KqfxSet::spare1, &KqfxSet::spare6})
        EXPECT_EQ(ws.*f, gs.*f);
    EXPECT_FLOAT_EQ(gs.contactcut, 1.5f);
    EXPECT_FLOAT_EQ(gs.ecutoff2, 0.2f);
    EXPECT_STREQ(gr.tmpfile, "alpha.tmp");
    EXPECT_STREQ(gr.rstfile, "alpha.rst");
    for (auto f : {&KqfxRun::nheavy, &KqfxRun::nsearched, &KqfxRun::movekind, &KqfxRun::hybridflag,
                   &KqfxRun::nminimized, &KqfxRun::nfound, &KqfxRun::iprevlow, &KqfxRun::ilowest,
                   &KqfxRun::ilowrec, &KqfxRun::ndup, &KqfxRun::nhigh, &KqfxRun::nrecords, &KqfxRun::ilastfound,
                   &KqfxRun::lastnewmin, &KqfxRun::searchended, &KqfxRun::tmove, &KqfxRun::nfailures,
                   &KqfxRun::lastresult, &KqfxRun::ncontactbad})
        EXPECT_EQ(wr.*f, gr.*f);
    // Exact equality is meant here: a restart that rounded the lowest or the current energy would
    // not continue from the same state.
    EXPECT_EQ(gr.emin, wr.emin);
    EXPECT_EQ(gr.ecur, wr.ecur);
    EXPECT_EQ(gr.espare, wr.espare);
    EXPECT_EQ(gr.elimit, wr.elimit);
    for (int k = 1; k <= 5; ++k) {
        const auto u = static_cast<std::size_t>(k);
        EXPECT_EQ(gr.timesfound[u], wr.timesfound[u]);
        EXPECT_EQ(gr.confE[u], wr.confE[u]);
        EXPECT_EQ(gr.confHf[u], wr.confHf[u]);
        EXPECT_EQ(gr.confDip[u], wr.confDip[u]);
        EXPECT_EQ(gr.confIx[u], wr.confIx[u]);
        EXPECT_EQ(gr.confIz[u], wr.confIz[u]);
    }
}

TEST_F(KqfxFiles, DamagedOrOversizedRestartFilesAreRefusedAndChangeNothing)
{
    kqfxset = filled_settings();
    kqfxrun.nrecords = 2;
    kqfxrun.nfound = 2;
    std::snprintf(kqfxrun.tmpfile, sizeof kqfxrun.tmpfile, "a.tmp");
    std::snprintf(kqfxrun.rmsfile, sizeof kqfxrun.rmsfile, "a.rms");
    std::snprintf(kqfxrun.pkmfile, sizeof kqfxrun.pkmfile, "a.pkm");
    std::snprintf(kqfxrun.rstfile, sizeof kqfxrun.rstfile, "a.rst");
    const std::string good = format_kqfx_restart();
    // Each damaged text is the good one with a single piece exchanged, at its first occurrence.
    // The check that the piece was found matters: if the format changed, the text would come back
    // unaltered and the case would no longer test its own kind of damage.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    const std::string cases[] = {
        good.substr(0, good.size() / 2),                 // cut short
        good.substr(0, good.find("Continue")),           // no continuation line
        replaced("a.tmp\n", "../../etc/x\n"),             // a work file elsewhere
        replaced("alpha\n", "C:\\\\alpha\n"),             // a job name with a drive
        replaced("\n5 23\n", "\n5 51\n"),                 // 51 comparison atoms
        replaced("\n3\n1 2 120", "\n51\n1 2 120"),        // 51 bonds
        replaced("\n1 2 1 1\n", "\n1 201 1 1\n"),         // 201 distance queries
        replaced("Continue ", "Continue x"),
    };
    ScratchDir dir("kqfxrst");
    // The copy is taken after the good text is formatted and covers the settings record; the run
    // record is not compared in this test.
    const KqfxSet before = kqfxset;
    std::snprintf(indir, sizeof indir, "%s", dir.str().c_str());
    std::snprintf(inname, sizeof inname, "a.rst");
    for (const std::string& c : cases) {
        dir.write("a.rst", c);
        EXPECT_NE(read_kqfx_restart(), "");
        EXPECT_EQ(std::memcmp(&before, &kqfxset, sizeof before), 0);
    }
    dir.write("a.rst", std::string(KQFX_MAX_FILE_BYTES + 1, '1'));
    EXPECT_NE(read_kqfx_restart().find("too large"), std::string::npos);
    dir.write("a.rst", good);
    // The unaltered text is accepted from the same folder and under the same name, which shows
    // that the refusals above come from the edits and not from the base text. This call replaces
    // the settings, so it has to come after the comparisons with the saved copy.
    EXPECT_EQ(read_kqfx_restart(), "");
}

// ---------------------------------------------------------------------------
// Superposition and comparison

struct SuperposeCase {
    // One reference case: two point sets of equal length, paired by index, and the RMS distance
    // that remains after the best superposition.
    std::string name;
    double rmsd = 0.0;
    std::vector<Vec3> target, mobile;
};

std::vector<SuperposeCase> read_superpose_cases()
{
    std::ifstream f(std::string(VX_TEST_DATA) + "/kqfx/superpose_cases.txt");
    std::vector<SuperposeCase> out;
    std::string word;
    // A case is a leading word, a name, the number of points and the reference RMSD, followed by
    // one row per point with the target's x y z and then the mobile's. A missing file yields an
    // empty list, which the caller catches by asserting the number of cases.
    while (f >> word) {
        SuperposeCase c;
        int n = 0;
        f >> c.name >> n >> c.rmsd;
        for (int k = 0; k < n; ++k) {
            Vec3 a, b;
            f >> a.x >> a.y >> a.z >> b.x >> b.y >> b.z;
            c.target.push_back(a);
            c.mobile.push_back(b);
        }
        out.push_back(c);
    }
    return out;
}

// A structure of n carbons at the given points (rows 1..n).
void make_carbons(const std::vector<Vec3>& p)
{
    // Replaces the current structure. Each row is cleared before it is filled, which also drops
    // its bonds, so bonds have to be made after this call. Type and type_qfx are set to 1, and
    // tests that need untyped atoms must clear the type afterwards.
    natom = static_cast<int>(p.size());
    for (int i = 1; i <= natom; ++i) {
        atoms[i] = Atom{};
        atoms[i].atnum = 6;
        atoms[i].type = atoms[i].type_qfx = 1;
        atoms[i].x = p[static_cast<std::size_t>(i - 1)].x;
        atoms[i].y = p[static_cast<std::size_t>(i - 1)].y;
        atoms[i].z = p[static_cast<std::size_t>(i - 1)].z;
    }
}

std::vector<std::array<double, 3>> rows_of(const std::vector<Vec3>& p)
{
    // Coordinates are numbered like atoms, from 1: point 0 goes to row 1, and row 0 stays zero and
    // unused. The vector therefore has one row more than there are points.
    std::vector<std::array<double, 3>> r(p.size() + 1);
    for (std::size_t k = 0; k < p.size(); ++k)
        r[k + 1] = {p[k].x, p[k].y, p[k].z};
    return r;
}

using Rows = double (*)[3];
// Gives the vector's storage the row-pointer type that the comparison functions take, relying on
// std::array<double, 3> being laid out as three doubles. The pointer is valid as long as the
// vector lives and is not resized. The non-const reference keeps temporaries from being passed.
Rows rows(std::vector<std::array<double, 3>>& v) { return reinterpret_cast<Rows>(v.data()); }

TEST_F(KqfxFiles, KabschMatchesNumpyAndRdkitWithinATenThousandth)
{
    const auto cases = read_superpose_cases();
    ASSERT_EQ(cases.size(), 4u);
    for (const SuperposeCase& c : cases) {
        const int n = static_cast<int>(c.target.size());
        // The direct route takes the zero-based point lists as they are. The longer route below,
        // with numbered rows and explicit pairs, has to give the same RMS.
        EXPECT_NEAR(superposed_rms(n, c.target.data(), c.mobile.data()), c.rmsd, 1e-4) << c.name;
        // The search's own path: centred on the heavy atoms, least squares
        // with its weights, single-precision RMS over the pairs.
        make_carbons(c.target);
        auto cur = rows_of(c.target), sto = rows_of(c.mobile);
        std::vector<std::array<int, 2>> pairs;
        for (int i = 1; i <= n; ++i)
            pairs.push_back({i, i});
        // Both sets are moved to their own centroid first, because a rotation alone reaches the
        // smallest RMS only when the centroids coincide. The atoms are all carbons, so the
        // centroid of the heavy atoms is that of the whole set.
        for (auto* v : {&cur, &sto}) {
            const std::vector<Vec3> pts = [&] {
                std::vector<Vec3> q;
                for (int i = 1; i <= n; ++i)
                    q.push_back({(*v)[static_cast<std::size_t>(i)][0], (*v)[static_cast<std::size_t>(i)][1],
                                 (*v)[static_cast<std::size_t>(i)][2]});
                return q;
            }();
            const Vec3 cen = centroid(n, pts.data());
            for (int i = 1; i <= n; ++i) {
                (*v)[static_cast<std::size_t>(i)][0] -= cen.x;
                (*v)[static_cast<std::size_t>(i)][1] -= cen.y;
                (*v)[static_cast<std::size_t>(i)][2] -= cen.z;
            }
        }
        // pair_rms gives up at the first pair farther apart than CRMS. A limit of 100 A lets it go
        // through every pair and return the true RMS, which is what the reference holds.
        kqfxset.CRMS = 100.0f;
        const auto* pp = reinterpret_cast<const int (*)[2]>(pairs.data());
        lsq_superpose(n, pp, rows(cur), rows(sto));
        EXPECT_EQ(eigfail, 0);
        EXPECT_NEAR(pair_rms(n, pp, rows(cur), rows(sto)), c.rmsd, 1e-4) << c.name;
        // The rotation search reaches the same minimum within its last step.
        auto cur2 = rows_of(c.target), sto2 = rows_of(c.mobile);
        // Fresh, uncentred rows are used because the first pair was already shifted and
        // superposed. CRMS is still 100 here, so the expected answer is 1 for a case whose
        // reference RMSD lies within that limit.
        EXPECT_EQ(compare_conformers(rows(cur2), rows(sto2)), c.rmsd <= 100.0 ? 1 : 0);
    }
}

TEST_F(KqfxFiles, ComparisonMethodsOnRotatedMirroredAndRenumberedCopies)
{
    // A chiral, irregular set of carbons.
    const std::vector<Vec3> p = {{0, 0, 0}, {1.5, 0.1, 0}, {2.1, 1.4, 0.2}, {3.6, 1.5, 0.9}, {1.2, 2.6, -0.8},
                                 {-0.7, -1.2, 0.9}, {4.4, 2.7, 0.1}};
    make_carbons(p);
    const double c = std::cos(0.8), s = std::sin(0.8);
    // Makes a copy turned by 0.8 radians about z and moved by (2, -1, 0.5), optionally mirrored
    // through the xy plane first. The shift renumbers: with shift 2, atom 1 gets the place of atom
    // 3, and the last atoms wrap round to the first places.
    auto turned = [&](bool mirror, int shift) {
        std::vector<Vec3> q(p.size());
        for (std::size_t k = 0; k < p.size(); ++k) {
            const Vec3 v = p[(k + static_cast<std::size_t>(shift)) % p.size()];
            const double z = mirror ? -v.z : v.z;
            q[k] = {c * v.x - s * v.y + 2.0, s * v.x + c * v.y - 1.0, z + 0.5};
        }
        return q;
    };
    struct Case {
        int comp, compmet;
        bool mirror;
        int shift;
        int want, lastresult;
    };
    // Comp 0 accepts the turned copy but neither the mirrored nor the renumbered one, while Comp 3
    // accepts all three. Comp 4 declares nothing equal, even for a plain turned copy. The last
    // column tells how the decision was reached: 1 for atoms paired as numbered, 7 for the
    // renumbered match.
    const Case cases[] = {
        {0, 0, false, 0, 1, 1}, {0, 1, false, 0, 1, 1}, {1, 0, false, 0, 1, 1}, {2, 0, false, 0, 1, 1},
        {3, 0, false, 0, 1, 1}, {4, 0, false, 0, 0, -1}, {0, 0, true, 0, 0, 0},  {0, 1, true, 0, 0, 0},
        {3, 0, true, 0, 1, 1},  {3, 0, false, 2, 1, 7},  {0, 0, false, 2, 0, 0},
    };
    for (const Case& k : cases) {
        reset_kqfx();
        kqfxset.Comp = k.comp;
        kqfxset.Compmet = k.compmet;
        // The marker -1 shows whether the comparison recorded anything. With Comp 4 it is still -1
        // after the call, whereas a comparison that ran and found a difference leaves 0.
        kqfxrun.lastresult = -1;
        auto cur = rows_of(p), sto = rows_of(turned(k.mirror, k.shift));
        EXPECT_EQ(compare_conformers(rows(cur), rows(sto)), k.want)
            << "Comp " << k.comp << " Compmet " << k.compmet << " mirror " << k.mirror << " shift " << k.shift;
        EXPECT_EQ(kqfxrun.lastresult, k.lastresult) << "Comp " << k.comp << " shift " << k.shift;
    }
    // Specific atoms: the listed ones decide; none listed decides nothing.
    reset_kqfx();
    kqfxset.Comp = 5;
    kqfxset.nCompA = 0;
    auto cur = rows_of(p), sto = rows_of(p);
    // The two sets are identical, yet the answer is 0: an empty atom list must not make everything
    // a duplicate.
    EXPECT_EQ(compare_conformers(rows(cur), rows(sto)), 0);
    kqfxset.nCompA = 3;
    kqfxset.CompA[0] = 1;
    kqfxset.CompA[1] = 2;
    kqfxset.CompA[2] = 3;
    auto moved = p;
    // Index 6 is atom 7, outside the list of atoms 1 to 3. Shifting it by 3 A would fail a
    // comparison over all atoms, so the result 1 shows that the list decides.
    moved[6].x += 3.0;   // an atom outside the list moved far
    auto cur2 = rows_of(p), sto2 = rows_of(moved);
    EXPECT_EQ(compare_conformers(rows(cur2), rows(sto2)), 1);
}

// Copies of a conformer that differ only by the molecule's symmetry (the
// phenyl ring of propylbenzene turned over: its ortho and meta carbons
// trade places) are the same conformer for every comparison method that
// pairs the atoms by number; another conformer (the chain turned) is not.
TEST_F(KqfxFiles, SymmetryCopiesOfAConformerAreDuplicates)
{
    // Ring 1-6 in the xy plane, 7-8-9 the propyl chain out of the plane.
    std::vector<Vec3> p;
    // In a regular hexagon the side equals the radius, so neighbouring ring carbons are 1.39 A
    // apart. Atom 1 lies on the x axis at 1.39, and atom 7 at 2.9 on the same axis is 1.51 A from
    // it.
    for (int k = 0; k < 6; ++k)
        p.push_back({1.39 * std::cos(k * std::numbers::pi / 3.0), 1.39 * std::sin(k * std::numbers::pi / 3.0), 0.0});
    p.push_back({2.9, 0.0, 0.0});
    p.push_back({3.5, 1.2, 0.8});
    p.push_back({5.0, 1.1, 1.1});
    make_carbons(p);
    // The bonds run 1-2, 2-3 and so on to 6-1, with orders 2 and 1 in turn. Turning the ring over
    // therefore maps double bonds onto single ones, and the symmetry search must not tell them
    // apart by order.
    for (int k = 0; k < 6; ++k)
        ASSERT_EQ(make_bond(k + 1, (k + 1) % 6 + 1, k % 2 == 0 ? 2 : 1), BOND_MADE);
    ASSERT_EQ(make_bond(1, 7, 1), BOND_MADE);
    ASSERT_EQ(make_bond(7, 8, 1), BOND_MADE);
    ASSERT_EQ(make_bond(8, 9, 1), BOND_MADE);
    // The ring is drawn in Kekule form: turned over, its double and single
    // bonds trade places, and it is still the same conformer.
    const auto orderings = heavy_atom_automorphisms(1000);
    // The molecule has two orderings: the one that leaves the numbers alone and the one that turns
    // the ring over. The second trades atoms 2 and 6 as well as 3 and 5, and keeps the chain.
    // Orderings are indexed by atom number from 1.
    ASSERT_EQ(orderings.size(), 2u);
    EXPECT_EQ(orderings[1][2], 6);
    EXPECT_EQ(orderings[1][3], 5);
    EXPECT_EQ(orderings[1][7], 7);
    // The turned-over copy: each atom at the place of its image, the whole
    // moved and rotated.
    auto copy_of = [&](const std::vector<Vec3>& src, const std::vector<int>& perm) {
        const double c = std::cos(1.1), s = std::sin(1.1);
        std::vector<Vec3> q(src.size());
        for (std::size_t k = 0; k < src.size(); ++k) {
            const Vec3 v = src[static_cast<std::size_t>(perm[k + 1] - 1)];
            q[k] = {c * v.x - s * v.y + 1.0, s * v.x + c * v.y - 2.0, v.z + 0.3};
        }
        return q;
    };
    std::vector<Vec3> other = p;   // the chain's end turned about 7-8
    // Index 8 is atom 9. Its new place is still about 1.5 A from atom 8, so the bond survives and
    // the difference lies in how the chain is turned, which no symmetry of the ring can undo.
    other[8] = {3.2, 2.6, 0.3};
    for (int comp : {0, 1, 2}) {
        for (int compmet : {0, 1}) {
            SCOPED_TRACE("Comp " + std::to_string(comp) + " Compmet " + std::to_string(compmet));
            reset_kqfx();
            kqfxset.Comp = comp;
            kqfxset.Compmet = compmet;
            auto cur = rows_of(p), sto = rows_of(copy_of(p, orderings[1]));
            EXPECT_EQ(compare_conformers(rows(cur), rows(sto)), 1);
            // orderings[0] leaves the numbers as they are, so this copy differs from p by the
            // turned chain and the rigid motion alone. It guards against a comparison that accepts
            // too much once symmetry is considered.
            auto cur2 = rows_of(p), sto2 = rows_of(copy_of(other, orderings[0]));
            EXPECT_EQ(compare_conformers(rows(cur2), rows(sto2)), 0);
        }
    }
}

TEST_F(KqfxFiles, PairRmsStopsAtTheFirstPairFartherThanTheThreshold)
{
    reset_kqfx();
    std::vector<std::array<double, 3>> a(4), b(4);
    a[1] = {0, 0, 0};
    a[2] = {1, 0, 0};
    a[3] = {0, 1, 0};
    b = a;
    b[2][0] += 0.9;   // 0.9 > CRMS 0.25
    b[3][0] += 0.1;
    const int pairs[3][2] = {{1, 1}, {2, 2}, {3, 3}};
    // The return value is the distance of the offending pair and not an RMS. The RMS over the
    // three pairs would be sqrt((0.81 + 0.01) / 3), about 0.52, while 0.9 comes back. Callers can
    // still compare it with CRMS, since it is above the limit.
    EXPECT_NEAR(pair_rms(3, pairs, rows(a), rows(b)), 0.9, 1e-6);
    // With pair 2 back in place the largest distance is 0.1, below the limit, so all three pairs
    // count: sqrt(0.01 / 3) is about 0.058.
    b[2] = a[2];
    EXPECT_NEAR(pair_rms(3, pairs, rows(a), rows(b)), std::sqrt(0.01 / 3.0), 1e-6);
}

TEST_F(KqfxFiles, StopRules)
{
    // The result 1 means go on. Reaching max ends the search: 100 of 100 stops. The duplicate
    // rules apply once min is passed, so 10 minimizations go on despite 9 duplicates. After that
    // the limits must be exceeded: 5 duplicates against 4 stop, as do 6 hits of the lowest
    // conformer against 5, while 4 and 5 go on. A status other than running stops at once.
    struct Case {
        int status, nminimized, ndup, lowtimes, want;
    };
    // min 10, dup 4, stop 5, max 100.
    const Case cases[] = {
        {KST_RUNNING, 5, 0, 1, 1},  {KST_STOP, 5, 0, 1, 0},     {KST_RUNNING, 100, 0, 1, 0},
        {KST_RUNNING, 10, 9, 9, 1}, {KST_RUNNING, 11, 5, 1, 0}, {KST_RUNNING, 11, 4, 6, 0},
        {KST_RUNNING, 11, 4, 5, 1}, {KST_FINISH, 2, 0, 1, 0},   {KST_RESTART, 2, 0, 1, 0},
    };
    for (const Case& c : cases) {
        reset_kqfx();
        kqfxset.min = 10;
        kqfxset.dup = 4;
        kqfxset.stop = 5;
        kqfxset.max = 100;
        kqfxrun.kqfxstatus = c.status;
        kqfxrun.nminimized = c.nminimized;
        kqfxrun.ndup = c.ndup;
        // The count of the lowest conformer is looked up through its record number. Record 2 is
        // chosen here, so a rule that read the first entry would see the wrong count.
        kqfxrun.ilowrec = 2;
        kqfxrun.timesfound[2] = c.lowtimes;
        EXPECT_EQ(test_search_stop(), c.want) << c.status << " " << c.nminimized << " " << c.ndup;
        EXPECT_EQ(kqfxrun.searchended, c.want == 0 ? 1 : 0);
    }
}

TEST_F(KqfxFiles, SortKeepsTheWindowLowestFirstAndRenumbers)
{
    ScratchDir dir("kqfxsort");
    std::snprintf(outdir, sizeof outdir, "%s", dir.str().c_str());
    const double energies[] = {5.0, 3.0, 7.0};
    // Propane's carbons, told apart by their angle (100, 110, 120 degrees).
    auto angle_at = [](int k) { return (100.0 + 10.0 * k) / 57.29577951308232; };
    // The title carries the number, the energy and a third figure, as in "2     3.000    20.000"
    // for the second structure. The different angles allow the geometry to be traced after
    // sorting, when the numbers have changed.
    for (int k = 0; k < 3; ++k) {
        make_carbons({{1.53, 0, 0}, {0, 0, 0}, {1.53 * std::cos(angle_at(k)), 1.53 * std::sin(angle_at(k)), 0}});
        make_bond(1, 2, 1);
        make_bond(2, 3, 1);
        char t[80];
        std::snprintf(t, sizeof t, "%d %9.3f %9.3f", k + 1, energies[k], 10.0 * (k + 1));
        std::snprintf(title, sizeof title, "%s", t);
        std::snprintf(outname, sizeof outname, "job.tmp");
        // The first structure is written with the append flag off and the next two with it on, so
        // that job.tmp ends up holding all three.
        set_append_flag(k == 0 ? 0 : 1);
        ASSERT_EQ(VRXFOUT(1), 1);
    }
    // The window counts from the lowest energy: 3.0 plus 3.5 is 6.5, so the structure at 5.0 stays
    // and the one at 7.0 is dropped. Hence two structures are written.
    kqfxset.Ewindow = 3.5f;
    EXPECT_EQ(sort_conformers("job.tmp", "job1.vrx"), 2);
    std::ifstream f(dir.file("job1.vrx"));
    std::vector<std::string> heads;
    for (std::string line; std::getline(f, line);)
        if (line.rfind("{VRX", 0) == 0)
            heads.push_back(line);
    ASSERT_EQ(heads.size(), 2u);
    // The first 20 characters cover the new number and the energy and stop before the third
    // figure. The structure at 3.0 was number 2 in the input and is number 1 here.
    EXPECT_EQ(heads[0].substr(0, 20), "{VRX 1     3.000    ");
    EXPECT_EQ(heads[1].substr(0, 20), "{VRX 2     5.000    ");
    std::snprintf(indir, sizeof indir, "%s", dir.str().c_str());
    std::snprintf(inname, sizeof inname, "job1.vrx");
    new_structure();
    ASSERT_EQ(VRXFIN(1, 0), 1);
    // The 3.0 structure: 110 degrees.
    EXPECT_NEAR(std::atan2(atoms[3].y - atoms[2].y, atoms[3].x - atoms[2].x) -
                    std::atan2(atoms[1].y - atoms[2].y, atoms[1].x - atoms[2].x),
                angle_at(1), 1e-3);
}

// ---------------------------------------------------------------------------
// Moves and screens

TEST_F(KqfxFiles, KicksMoveEveryTypedAtomWithTheAmplitudeOfTheAcceptRate)
{
    // Atoms 1-3 untyped, 4-9 typed: six typed atoms, so each is kicked.
    std::vector<Vec3> p;
    for (int i = 0; i < 9; ++i)
        p.push_back({3.0 * i, 0.0, 0.0});
    make_carbons(p);
    for (int i = 1; i <= 9; ++i)
        atoms[i].active = 1;
    for (int i = 1; i <= 3; ++i)
        atoms[i].type = 0;
    struct Case {
        int nfound, nminimized;
        double lo, hi;
    };
    // The kick shrinks as the share of minimizations that gave a new conformer grows: 1/40 = 0.025
    // gives 1.5 to 3 A, 2/30 = 0.067 gives 1 to 2, 3/40 = 0.075 gives 0.75 to 1.5 and 5/40 = 0.125
    // gives 0.35 to 0.7. Before any minimization, 0 of 0, the smallest range applies.
    const Case cases[] = {{0, 0, 0.35, 0.7}, {1, 40, 1.5, 3.0}, {2, 30, 1.0, 2.0}, {3, 40, 0.75, 1.5},
                          {5, 40, 0.35, 0.7}};
    for (const Case& c : cases) {
        // The structure is rebuilt for each case so that the displacements are measured from p and
        // do not add up. Since make_carbons types every atom, the first three have to be made
        // untyped again.
        make_carbons(p);
        for (int i = 1; i <= 9; ++i)
            atoms[i].active = 1;
        for (int i = 1; i <= 3; ++i)
            atoms[i].type = 0;
        kqfxrun.nfound = c.nfound;
        kqfxrun.nminimized = c.nminimized;
        kick_atoms();
        for (int i = 1; i <= 9; ++i) {
            const double d[3] = {atoms[i].x - p[static_cast<std::size_t>(i - 1)].x,
                                 atoms[i].y - p[static_cast<std::size_t>(i - 1)].y,
                                 atoms[i].z - p[static_cast<std::size_t>(i - 1)].z};
            // The range holds for x, y and z separately and not for the length of the move, so a
            // typed atom shifts by at least the lower bound along every axis, in either direction.
            for (double v : d) {
                if (i <= 3) {
                    EXPECT_EQ(v, 0.0) << "untyped atom " << i;
                } else {
                    EXPECT_GE(std::fabs(v), c.lo - 1e-12) << "atom " << i << " q " << c.nfound << "/" << c.nminimized;
                    EXPECT_LE(std::fabs(v), c.hi + 1e-12) << "atom " << i;
                }
            }
        }
    }
}

TEST_F(KqfxFiles, CoincidenceAndDoubleBondScreens)
{
    // Here 1 means passed. Offsets of 0.2 along each axis, 0.346 A in all, are still accepted,
    // while 0.19 along each, 0.329 A in all, count as coincident.
    make_carbons({{0, 0, 0}, {0.2, 0.2, 0.2}});
    EXPECT_EQ(check_coincident_atoms(), 1);
    atoms[2].x = atoms[2].y = atoms[2].z = 0.19;
    EXPECT_EQ(check_coincident_atoms(), 0);

    // cis-2-butene's carbons; the double-bond test fails once it turns trans.
    make_carbons({{-0.7, 1.2, 0}, {-0.67, 0, 0}, {0.67, 0, 0}, {0.7, 1.2, 0}});
    make_bond(1, 2, 1);
    make_bond(2, 3, 2);
    make_bond(3, 4, 1);
    // The argument selects the step: 0 records the present arrangement at the double bonds, 1
    // compares the current one with the record, and -1 clears it. The bonds must be made before
    // recording, and recording must come before atom 4 is moved across the double bond.
    ASSERT_EQ(check_double_bonds(0), 1);
    EXPECT_EQ(check_double_bonds(1), 1);
    atoms[4].y = -1.2;
    EXPECT_EQ(check_double_bonds(1), 0);
    check_double_bonds(-1);
    EXPECT_EQ(check_double_bonds(1), 1);   // nothing recorded: always passes
}

TEST_F(KqfxFiles, ARingThatCannotCloseIsGivenUpWithTheGeometryKept)
{
    std::vector<Vec3> p;
    for (int k = 0; k < 6; ++k)
        p.push_back({1.5 * std::cos(k * 1.0471975512), 1.5 * std::sin(k * 1.0471975512), k % 2 == 0 ? 0.25 : -0.25});
    make_carbons(p);
    for (int k = 1; k <= 6; ++k)
        make_bond(k, k % 6 + 1, 1);
    reset_kqfx();
    kqfxset.NumRings = 1;
    kqfxset.RingSize[0] = 6;
    for (int k = 0; k < 6; ++k)
        kqfxset.ringatoms[static_cast<std::size_t>(k)][0] = k + 1;
    // The four closure atoms are 6, 1, 2, 3, and the bond that is opened and closed is the middle
    // one, 1-2.
    kqfxset.Clo_Bond[0][0] = 6;
    kqfxset.Clo_Bond[1][0] = 1;
    kqfxset.Clo_Bond[2][0] = 2;
    kqfxset.Clo_Bond[3][0] = 3;
    // Neighbours in this ring are about 1.58 A apart. With 1-2 opened, the five remaining bonds
    // reach at most 7.9 A when stretched out, so no rotation can bring atoms 1 and 2 to a distance
    // of 10 A.
    kqfxset.Clo_Dist[0] = 10.0f;   // out of reach
    kqfxset.NumBonds = 1;
    kqfxset.Bond[0] = {3, 4, 120};
    // The geometry must be saved before the move, since that is what a ring that fails to close is
    // put back to.
    kqfx_save_geometry();
    move_torsions();
    EXPECT_EQ(slot_order(1, 2), 1) << "the closure bond is made again";
    // The coordinates are compared exactly, as expected when they are copied back from the saved
    // ones; turning the bonds back would leave rounding errors.
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(atoms[i].x, p[static_cast<std::size_t>(i - 1)].x);
}

TEST_F(KqfxFiles, RemovingABondNotListedChangesNothing)
{
    reset_kqfx();
    kqfxset.NumBonds = 2;
    kqfxset.Bond[0] = {5, 9, 120};
    kqfxset.Bond[1] = {9, 12, 30};
    // The atoms are given in the opposite order to the listed bond 5-9. This does not count as a
    // match, so a caller has to pass them in the order in which they are stored.
    remove_search_bond(9, 5);
    EXPECT_EQ(kqfxset.NumBonds, 2);
    remove_search_bond(5, 9);
    // Removing the first bond moves the later one up, with its angle step of 30, and clears the
    // freed row, so the used rows stay together at the front.
    EXPECT_EQ(kqfxset.NumBonds, 1);
    EXPECT_EQ(kqfxset.Bond[0], (std::array<int, 3>{9, 12, 30}));
    EXPECT_EQ(kqfxset.Bond[1], (std::array<int, 3>{0, 0, 0}));
}

TEST_F(KqfxFiles, ComparingSpecificAtomsWithoutAnyIsRefusedBeforeTheRun)
{
    reset_kqfx();
    kqfxset.Comp = 5;
    kqfxset.nCompA = 0;
    // With an empty atom list compare_conformers answers 0 for any pair, so a search would not
    // recognise a single duplicate. The run is refused before it starts, and the count of
    // minimizations stays at zero.
    const KqfxOutcome out = run_kqfx_search();
    EXPECT_NE(out.message.find("at least one atom"), std::string::npos);
    EXPECT_EQ(kqfxrun.nminimized, 0);
}

} // namespace
