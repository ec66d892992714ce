// A structure file is read whole or refused: files found damaged (a blank,
// damaged or broken row of a coordinate table, a cut inside a row or a
// number, a repeated header, a count that disagrees with the atoms, a NUL
// byte) are refused with their line, and a generator damages every row of a
// valid sample of each quantum-chemistry output reader in every such way:
// each damaged file is either read with all its atoms, as in the sample, or
// refused, never read with atoms missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/log.h"
#include "files/dispatch.h"
#include "formats/coordfiles.h"
#include "formats/csd.h"
#include "formats/format_test_util.h"
#include "formats/pdb.h"
#include "formats/qmreaders.h"
#include "model/atoms.h"
#include "platform/headless.h"

using namespace fmttest;

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int rd_xyz(int, int merge) { return read_xyz(merge); }

class ReadWhole : public FormatTest {};

// The atoms of the current structure: element and coordinates.
struct Atoms {
    std::vector<int> z;
    std::vector<double> xyz;
    static Atoms now()
    {
        Atoms a;
        for (int i = 1; i <= natom; ++i) {
            a.z.push_back(atoms[i].atnum);
            a.xyz.insert(a.xyz.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
        }
        return a;
    }
    bool same(const Atoms& o) const
    {
        if (z != o.z)
            return false;
        for (size_t k = 0; k < xyz.size(); ++k)
            if (std::fabs(xyz[k] - o.xyz[k]) > 1e-9)
                return false;
        return true;
    }
};

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    std::istringstream s(text);
    while (std::getline(s, line))
        out.push_back(line);
    return out;
}

std::string join_lines(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// A line that may be a coordinate row: three or more numbers with a point.
bool row_like(const std::string& line)
{
    std::istringstream s(line);
    std::string w;
    int numbers = 0;
    while (s >> w) {
        char* end = nullptr;
        std::strtod(w.c_str(), &end);
        numbers += *end == '\0' && w.find('.') != std::string::npos ? 1 : 0;
    }
    return numbers >= 3;
}

} // namespace

// Every damaged file found so far: each refused, with the line of the fault
// named, and the structure kept.
TEST_F(ReadWhole, FoundDamagedFilesAreRefusedAtTheirLine)
{
    const struct {
        const char* file;
        int (*read)(int, int);
        int n;
    } cases[] = {
        {"gaussian_out_row2_blank_silent_atom_loss.log", read_gaussian, 1},
        {"gaussian_out_row_split_by_line_break_reads_2_of_3.log", read_gaussian, 1},
        {"jaguar_log_cut_inside_last_row_reads_2_of_3.log", read_jaguar_log, 1},
        {"jaguar_log_first_word_of_row2_replaced_silent_atom_loss.log", read_jaguar_log, 1},
        {"jaguar_log_row2_blank_silent_atom_loss.log", read_jaguar_log, 1},
        {"jaguar_log_row_split_by_line_break_reads_2_of_3.log", read_jaguar_log, 1},
        {"jaguar6_out_first_word_of_row2_replaced_silent_atom_loss.out", read_jaguar6, 1},
        {"jaguar6_out_row2_blank_silent_atom_loss.out", read_jaguar6, 1},
        {"jaguar6_row_split_by_line_break_reads_2_of_3.out", read_jaguar6, 1},
        {"gamess_cut_inside_second_row_reads_1_of_3.out", read_gamess, 1},
        {"gamess_out_row2_blank_silent_atom_loss.out", read_gamess, 1},
        {"gamess_row_split_by_line_break_reads_2_of_3.out", read_gamess, 1},
        {"hondo_out_first_word_of_row2_replaced_silent_atom_loss.out", read_hondo, 1},
        {"hondo_out_row2_blank_silent_atom_loss.out", read_hondo, 1},
        {"adf_out_first_word_of_row2_replaced_silent_atom_loss.out", read_adf, 1},
        {"adf_out_row2_blank_silent_atom_loss.out", read_adf, 1},
        {"pqs_out_first_word_of_row2_replaced_silent_atom_loss.out", read_pqs, 1},
        {"pqs_out_row2_blank_silent_atom_loss.out", read_pqs, 1},
        {"qchem_out_first_word_of_row2_replaced_silent_atom_loss.out", read_qchem, 1},
        {"qchem_out_row2_blank_silent_atom_loss.out", read_qchem, 1},
        {"mopac_out_first_word_of_row2_replaced_silent_atom_loss.out", read_mopac_out, 1},
        {"mopac_out_row2_blank_silent_atom_loss.out", read_mopac_out, 1},
        {"mopac_out_row_split_by_line_break_reads_2_of_10.out", read_mopac_out, 1},
        {"turbomole_duplicated_coord_header_reads_2_of_26.tmol", read_turbomole, 1},
        {"csd_count_2_with_3_atoms_reads_2.dat", read_csd, 1},
        {"mopac_inp_nul_byte_at_line_start_reads_1_of_26.inp", read_mopac_input, 1},
        {"pdb_cut_mid_number_no_END_reads_3_of_26.pdb", read_pdb, 1},
        {"schakal_cut_mid_number_no_END_reads_13_of_26.dat", read_schakal, 1},
        {"gjf_cut_no_blank_line_reads_2_of_26.gjf", read_gjf, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        headless::clear();
        expect_read_refused(c.read, "found", slurp(data_path("damaged/") + c.file), c.n, c.file);
        EXPECT_NE(headless::last("error").text.find("(line "), std::string::npos) << headless::last("error").text;
    }
}

// The same faults in other places: a NUL byte at the start of an atom line
// or before what would show a geometry short, a second "$coord" or "$zmat",
// a row damaged into a section's closing line, more atom lines than a
// Cambridge heading counts, a file cut inside the last number without its
// end record. And what must still read: the same files whole, a last line
// without a line end after END.
TEST_F(ReadWhole, BytesCountsAndCutNumbers)
{
    const std::string nul(1, '\0');
    const std::string csd_head = "#WATERX                   000000000000000000003000        1\n"
                                 "  1000  1200  1400  9000  9000  9000333222\n";
    const std::string csd_atoms = "O1        0     0     0H1     9600     0     0H2    -2400  7750     0\n";
    const std::string tmol = "$coord\n 0.0 0.0 0.0 o\n 1.8 0.0 0.0 h\n -0.45 1.75 0.0 h\n$end\n";
    const std::string schakal = "TITLE water\nATOM O1 0.0 0.0 0.0\nATOM H1 0.96 0.0 0.0\nATOM H2 -0.24 0.93 0.0\n";
    const std::string pdb = "HETATM    1  O   HOH     1       0.000   0.000   0.000  1.00  0.00           O\n"
                            "HETATM    2  H1  HOH     1       0.960   0.000   0.000  1.00  0.00           H\n"
                            "HETATM    3  H2  HOH     1      -0.240   0.930   0.000  1.00  0.00           H\n";
    const size_t row1 = pdb.find('\n') + 1, row2 = pdb.find('\n', row1) + 1;   // where the 2nd and 3rd records begin
    const std::string gjf = "# hf\n\nwater\n\n0 1\nO 0.0 0.0 0.0\nH 0.96 0.0 0.0\nH -0.24 0.93 0.0\n";
    const std::string xyz = "3\nwater\nO 0.0 0.0 0.0\nH 0.96 0.0 0.0\nH -0.24 0.93 0.0\n";
    const std::string jag_in = "$zmat\nO1 0.0 0.0 0.1178\nH2 0.0 0.7555 -0.4712\nH3 0.0 -0.7555 -0.4712\n$\n";
    const std::string arc_head = " FINAL GEOMETRY OBTAINED\n PM7\n water\n\n"
                                 "  O     0.00742005 +1   0.39204294 +1   0.00000000 +1\n"
                                 "  H    -0.76260752 +1  -0.17309669 +1  -0.00000000 +1\n"
                                 "  H     0.75555734 +1  -0.20193602 +1   0.00000000 +1\n";
    const std::string jag6_table = "  new geometry:\n                 angstroms\n  atom  x  y  z\n"
                                   "  O1  0.0  0.0  0.1185\n  H2  0.0  0.757  -0.474\n  H3  0.0  -0.757  -0.474\n\n";
    const std::string jag6_short = " Jaguar version 6.0\n  new geometry:\n                 angstroms\n  atom  x  y  z\n"
                                   "  O1  0.0  0.0  0.1185\n  H3  0.0  -0.757  -0.474\n\n";
    struct Case {
        const char* what;
        int (*read)(int, int);
        std::string text;
        int atoms;   // 0: refused
    };
    const Case cases[] = {
        {"TurboMole whole", read_turbomole, tmol, 3},
        {"TurboMole with $coord twice", read_turbomole, tmol + tmol, 0},
        {"TurboMole with a NUL before an atom line", read_turbomole,
         "$coord\n 0.0 0.0 0.0 o\n" + nul + " 1.8 0.0 0.0 h\n -0.45 1.75 0.0 h\n$end\n", 0},
        {"Cambridge entry whole", read_csd, csd_head + csd_atoms, 3},
        {"Cambridge entry with an atom line past its count", read_csd,
         csd_head + csd_atoms + "H3     9600     0  7750\n", 0},
        {"Cambridge entry whose count is 2 with 3 atoms on the line", read_csd,
         "#WATERX                   000000000000000000002000        1\n"
         "  1000  1200  1400  9000  9000  9000333222\n" + csd_atoms, 0},
        {"Schakal with END", read_schakal, schakal + "END", 3},
        {"Schakal without END, last line whole", read_schakal, schakal, 3},
        {"Schakal cut inside its last number", read_schakal, schakal.substr(0, schakal.size() - 3), 0},
        {"Schakal with a NUL before an atom line", read_schakal,
         "TITLE water\nATOM O1 0.0 0.0 0.0\n" + nul + "ATOM H1 0.96 0.0 0.0\nATOM H2 -0.24 0.93 0.0\nEND\n", 0},
        {"PDB without END, last line whole", read_pdb, pdb, 3},
        {"PDB with END and no line end after it", read_pdb, pdb + "END", 3},
        {"PDB cut inside its last record", read_pdb, pdb.substr(0, pdb.size() - 30), 0},
        {"PDB with a NUL at the start of a record", read_pdb, pdb.substr(0, 81) + nul + pdb.substr(81) + "END\n", 0},
        {"Gaussian input with its blank line", read_gjf, gjf + "\n", 3},
        {"Gaussian input without the blank line, last line whole", read_gjf, gjf, 3},
        {"Gaussian input cut inside its last number", read_gjf, gjf.substr(0, gjf.size() - 3), 0},
        {"MOPAC input cut inside its last number", read_mopac_input,
         "PM7\nwater\n\nO 0.0 1 0.0 1 0.0 1\nH 0.96 1 0.0 1 0.0 1\nH -0.24 1 0.93 1 0.0", 0},
        {"MOPAC input with a NUL at the start of an atom line", read_mopac_input,
         "PM7\nwater\n\nO 0.0 1 0.0 1 0.0 1\n" + nul + "H 0.96 1 0.0 1 0.0 1\nH -0.24 1 0.93 1 0.0 1\n", 0},
        {"XYZ with a NUL at the start of an atom line", rd_xyz,
         "3\nwater\nO 0.0 0.0 0.0\n" + nul + "H 0.96 0.0 0.0\nH -0.24 0.93 0.0\n", 0},
        {"XYZ whole", rd_xyz, xyz, 3},
        // A blank line inside the atom lines, and what may follow a
        // geometry's blank line and must still read.
        {"Gaussian input with a blank line after its first atom", read_gjf,
         "# hf\n\nwater\n\n0 1\nO 0.0 0.0 0.0\n\nH 0.96 0.0 0.0\nH -0.24 0.93 0.0\n\n", 0},
        {"Gaussian Z-matrix with a blank line after its second atom", read_gjf,
         "# hf\n\nmethanol\n\n0 1\nC\nO 1 1.43\n\nH 2 0.96 1 108.0\nH 1 1.09 2 110.0 3 180.0\n\n", 0},
        {"Gaussian Z-matrix with its variables after the blank line", read_gjf,
         "# hf\n\nwater\n\n0 1\nO\nH 1 r\nH 1 r 2 a\n\nr 0.96\na 104.5\n\n", 3},
        {"Gaussian input with modredundant and connectivity lines after its geometry", read_gjf,
         gjf + "\nB 1 2 F\n\n1 2 1.0 3 1.0\n2\n3\n\n", 3},
        {"Gaussian input with a Gen basis after its geometry", read_gjf,
         gjf + "\nO H 0\nS   3 1.00 0.000000000000\n****\n\n", 3},
        {"Gaussian input by atomic numbers, with connectivity lines", read_gjf,
         "# hf geom=connectivity\n\nwater\n\n0 1\n8 0.0 0.0 0.0\n1 0.96 0.0 0.0\n1 -0.24 0.93 0.0\n\n"
         "1 2 1.0 3 1.0\n2\n3\n\n", 3},
        {"MOPAC input with a blank line after its first atom", read_mopac_input,
         "PM7\nwater\n\nO 0.0 1 0.0 1 0.0 1\n\nH 0.96 1 0.0 1 0.0 1\nH -0.24 1 0.93 1 0.0 1\n\n", 0},
        {"MOPAC input followed by a second structure", read_mopac_input,
         "PM7\nwater\n\nO 0.0 1 0.0 1 0.0 1\nH 0.96 1 0.0 1 0.0 1\nH -0.24 1 0.93 1 0.0 1\n\n"
         "PM7 1SCF\nwater again\n\nO 0.0 1 0.0 1 0.0 1\n\n", 3},
        {"Schakal with a blank line between atom lines", read_schakal,
         "TITLE water\nATOM O1 0.0 0.0 0.0\n\nATOM H1 0.96 0.0 0.0\nATOM H2 -0.24 0.93 0.0\nEND\n", 0},
        {"Schakal with an atom line whose keyword is lost", read_schakal,
         "TITLE water\nATOM O1 0.0 0.0 0.0\njunk H1 0.96 0.0 0.0\nATOM H2 -0.24 0.93 0.0\nEND\n", 0},
        {"Schakal with a blank line after its atoms", read_schakal, schakal + "\nEND\n", 3},
        {"Schakal with a blank line before its atoms", read_schakal, "TITLE water\n\n" + schakal.substr(12) + "END\n", 3},
        {"PDB with a blank line between atom records", read_pdb, pdb.substr(0, row1) + "\n" + pdb.substr(row1) + "END\n", 0},
        {"PDB with a record name lost", read_pdb,
         pdb.substr(0, row1) + "junk  " + pdb.substr(row1 + 6) + "END\n", 0},
        {"PDB with its last record's name lost", read_pdb,
         pdb.substr(0, row2) + "junk  " + pdb.substr(row2 + 6) + "END\n", 0},
        {"PDB with a record broken in two", read_pdb,
         pdb.substr(0, row1) + pdb.substr(row1, 40) + "\n" + pdb.substr(row1 + 40) + "END\n", 0},
        {"PDB with TER, ANISOU and REMARK records between atom records", read_pdb,
         pdb.substr(0, row1) + "ANISOU    1  O   HOH     1     2406   1892  -216    -2   -28    -9       O\nTER\n"
         "REMARK 1\n" + pdb.substr(row1) + "END\n", 3},
        {"PDB with blank lines after END", read_pdb, pdb + "END\n\n\n", 3},
        {"PDB with a blank line among its heading records", read_pdb, "HEADER    WATER\n\nREMARK 1\n\n" + pdb + "END\n", 3},
        {"MOPAC aux file cut inside a number after a whole geometry", read_mopac_aux,
         slurp(data_path("mopac/water.aux")) + " ATOM_X_UPDATED:ANGSTROMS[009]=\n    0.0000    0.0000    0.01", 0},
        {"MOPAC aux file whole", read_mopac_aux, slurp(data_path("mopac/water.aux")), 3},
        {"Jaguar input with a blank line inside $zmat", read_jaguar_input,
         "$zmat\nO1 0.0 0.0 0.1178\n\nH3 0.0 -0.7555 -0.4712\n$\n", 0},
        {"Jaguar input with a blank line before the end of $zmat", read_jaguar_input,
         "$zmat\nO1 0.0 0.0 0.1178\nH2 0.0 0.7555 -0.4712\nH3 0.0 -0.7555 -0.4712\n\n$\n", 3},
        {"Jaguar log whose column heading swallowed the first row", read_jaguar_log,
         " Jaguar version 6.0\n  new geometry:\n                 angstroms\n"
         "  atom               x                 y    000000      0.7554530000     -0.4711610000\n"
         "  H3         0.0000000000     -0.7554530000     -0.4711610000\n\n", 0},
        // A second $zmat section, and a row damaged into the line that
        // closes the section: the rows after it, or the section's own
        // closing line, stand outside it. What may follow the section must
        // still read.
        {"Jaguar input with two $zmat sections", read_jaguar_input,
         jag_in + "$zmat\nO1 0.0 0.0 0.5\n$\n", 0},
        {"Jaguar input whose second row became a closing line", read_jaguar_input,
         "$zmat\nO1 0.0 0.0 0.1178\n$\nH3 0.0 -0.7555 -0.4712\n$\n", 0},
        {"Jaguar input whose last row became a closing line", read_jaguar_input,
         "$zmat\nO1 0.0 0.0 0.1178\nH2 0.0 0.7555 -0.4712\n$\n$\n", 0},
        {"Jaguar input whose row name begins with $", read_jaguar_input,
         "$zmat\nO1 0.0 0.0 0.1178\n$2 0.0 0.7555 -0.4712\nH3 0.0 -0.7555 -0.4712\n$\n", 0},
        {"Jaguar input with a section after $zmat", read_jaguar_input, jag_in + "\n&gen\nigeopt=1\n&\n", 3},
        // A NUL byte stops the pass that looks past the geometry read for
        // what would show it short: the archive's formula line, another
        // table of the output, the orientations of a Gaussian output.
        {"MOPAC archive with a NUL line before its formula line", read_mopac_arc,
         arc_head + "\n FINAL HEAT OF FORMATION\n" + nul + "\n Empirical Formula: H2 O  =    3 atoms\n", 0},
        {"MOPAC archive whole, its formula line after the geometry", read_mopac_arc,
         arc_head + "\n FINAL HEAT OF FORMATION\n\n Empirical Formula: H2 O  =    3 atoms\n", 3},
        {"MOPAC archive whose first line names its element alone, with a formula line for 3 atoms", read_mopac_arc,
         " FINAL GEOMETRY OBTAINED\n PM7\n water\n\n    CO\n\n FINAL HEAT\n Empirical Formula: H2 O  =    3 atoms\n", 0},
        {"Jaguar output with a NUL line before a table with more rows", read_jaguar6,
         jag6_short + " SCFE: -76.0\n" + nul + "\n" + jag6_table, 0},
        {"Gaussian output with a NUL line after its orientation", read_gaussian,
         slurp(data_path("qm/h2o_opt.log")) + nul + "\n", 0},
        {"GAMESS output with a NUL line after its coordinates", read_gamess,
         slurp(data_path("qm/h2o_gamess.out")) + nul + "\n", 0},
        {"GAMESS output whose rule swallowed the first row", read_gamess,
         "1NSERCH=  1\n\n COORDINATES OF ALL ATOMS ARE (ANGS)\n   ATOM   CHARGE       X              Y              Z\n"
         " --------------- O 8.0 0.0 0.0 0.1185\n H          1.0    0.0000000000    0.7570000000   -0.4740000000\n"
         " H          1.0    0.0000000000   -0.7570000000   -0.4740000000\n\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        empty_structure_tables();
        headless::clear();
        if (c.atoms == 0) {
            expect_read_refused(c.read, "bytes", c.text, 1, c.what);
            EXPECT_NE(headless::last("error").text.find("(line "), std::string::npos)
                << headless::last("error").text;
            continue;
        }
        TempFile f("bytes");
        f.write(c.text);
        set_input(f.path);
        EXPECT_EQ(c.read(1, 0), 1);
        EXPECT_EQ(natom, c.atoms);
        EXPECT_EQ(headless::count("error"), 0) << (headless::count("error") ? headless::last("error").text : "");
    }
    // A NUL byte is named as what it is.
    empty_structure_tables();
    headless::clear();
    expect_read_refused(read_turbomole, "nul", "$coord\n 0.0 0.0 0.0 o\n" + nul + " 1.8 0.0 0.0 h\n$end\n", 1, "nul");
    EXPECT_NE(headless::last("error").text.find("NUL byte: the file is damaged or is not a text file (line 3)"), std::string::npos)
        << headless::last("error").text;
}

// The generator: for each quantum-chemistry output reader a valid sample;
// every row of its coordinate tables (runs of as many lines with three
// numbers as the structure has atoms) blanked, its first word replaced, split at each
// gap between its words; the file cut at every byte of every table (from
// its first row to the end of the line after its last). Every structure of
// each damaged file is read: it must be refused with one message, or hold
// as many atoms as the sample's, at the coordinates of one of the sample's
// structures (a cut file may hold other structures whole: a Gaussian output
// cut before its first standard orientation gives its input orientation).
TEST_F(ReadWhole, EveryDamagedRowIsReadWholeOrRefused)
{
    const struct {
        const char* what;
        int (*read)(int, int);
        std::string path;
        int structures;
        const char* stated = "";   // a line stating the count, put after the first line
        // A format without a count or a required end line: a file cut
        // exactly at a line end reads as the shorter file it then is.
        bool open_end = false;
        // Blank lines may stand among the heading lines before the atom
        // lines: the first row blanked reads as the shorter file it then is.
        bool blank_heading = false;
    } samples[] = {
        {"Gaussian output", read_gaussian, data_path("qm/h2o_opt.log"), 3},
        {"GAMESS output", read_gamess, data_path("qm/h2o_gamess.out"), 2},
        // A file with one table, closed by a blank line, shows a lost last
        // row only by the count it states, as GAMESS prints it.
        {"GAMESS input geometry", read_gamess, data_path("qm/h2o_gamess_sp.out"), 1,
         " TOTAL NUMBER OF ATOMS                        =    3\n"},
        {"HONDO output", read_hondo, data_path("qm/h2o_hondo.out"), 2},
        {"ADF output", read_adf, data_path("qm/h2o_adf.out"), 2},
        {"PQS output", read_pqs, data_path("qm/h2o_pqs.out"), 2},
        {"Q-Chem output", read_qchem, data_path("qm/h2o_qchem.out"), 2},
        {"Jaguar 6 output", read_jaguar6, data_path("qm/h2o_jaguar6.out"), 4},
        {"Jaguar log", read_jaguar_log, data_path("qm/h2o_jaguar.log"), 1},
        {"MOPAC output", read_mopac_out, data_path("mopac/water.out"), 1},
        // Input formats and the formats whose atom lines carry no count
        // but stand together (PDB, Schakal).
        {"Gaussian input", read_gjf, data_path("qm/ethanol_cart.gjf"), 1, "", true},
        {"MOPAC input", read_mopac_input, data_path("mopac/ethanol.mop"), 1, "", true},
        {"PDB", read_pdb, data_path("charged/c1.pdb"), 1, "", true, true},
        {"Schakal", read_schakal, data_path("charged/c1.dat"), 1, "", true, true},
    };
    TempFile f("whole");
    for (const auto& s : samples) {
        SCOPED_TRACE(s.what);
        std::string text = slurp(s.path);
        ASSERT_FALSE(text.empty());
        text.insert(text.find('\n') + 1, s.stated);
        // The sample's structures, read whole.
        std::vector<Atoms> good;
        f.write(text);
        set_input(f.path);
        for (int n = 1; n <= s.structures; ++n) {
            empty_structure_tables();
            headless::clear();
            ASSERT_EQ(s.read(n, 0), 1) << n;
            good.push_back(Atoms::now());
        }
        const size_t count = good[0].z.size();
        // The damaged texts.
        std::vector<std::string> damaged;
        size_t first_cut = 0;   // damaged[first_cut..] are the cut files
        std::vector<std::string> cuts;
        std::set<size_t> open_loss;   // damaged files that may read short in an open-ended format
        const std::vector<std::string> lines = split_lines(text);
        std::vector<size_t> starts;   // byte offset of each line
        for (size_t k = 0, at = 0; k < lines.size(); at += lines[k].size() + 1, ++k)
            starts.push_back(at);
        // The coordinate tables: runs of as many row-like lines as the
        // structures have atoms.
        std::vector<bool> in_table(lines.size(), false);
        for (size_t k = 0; k < lines.size();) {
            size_t rows = 0;
            while (k + rows < lines.size() && row_like(lines[k + rows]))
                ++rows;
            for (size_t j = 0; rows == count && j < rows; ++j)
                in_table[k + j] = true;
            k += rows > 0 ? rows : 1;
        }
        for (size_t k = 0; k < lines.size(); ++k) {
            if (!in_table[k])
                continue;
            std::vector<std::string> l = lines;
            l[k] = "";
            damaged.push_back(join_lines(l));
            // The last row blanked: a format without a count or end line
            // then holds a shorter structure and a blank line.
            if (s.open_end && (k + 1 == lines.size() || !in_table[k + 1]))
                open_loss.insert(damaged.size() - 1);
            if (s.blank_heading && (k == 0 || !in_table[k - 1]))
                open_loss.insert(damaged.size() - 1);
            const size_t first = lines[k].find_first_not_of(' ');
            const size_t after = lines[k].find(' ', first);
            l[k] = lines[k].substr(0, first) + "junk" + lines[k].substr(after);
            damaged.push_back(join_lines(l));
            for (size_t p = after; p != std::string::npos && p < lines[k].size(); p = lines[k].find(' ', p)) {
                const size_t next = lines[k].find_first_not_of(' ', p);
                if (next == std::string::npos)
                    break;
                l[k] = lines[k].substr(0, p) + "\n" + lines[k].substr(p);
                damaged.push_back(join_lines(l));
                p = next;
            }
            // A table: this row and the row-like lines after it; cuts from
            // its first row's start to the end of the line after its last.
            if (k > 0 && in_table[k - 1])
                continue;
            size_t last = k;
            while (last + 1 < lines.size() && in_table[last + 1])
                ++last;
            const size_t end = last + 2 < lines.size() ? starts[last + 2] : text.size();
            for (size_t cut = starts[k]; cut < end; ++cut)
                cuts.push_back(text.substr(0, cut));
        }
        first_cut = damaged.size();
        damaged.insert(damaged.end(), cuts.begin(), cuts.end());
        int short_reads = 0, other = 0, refused = 0, whole = 0, line_end_cuts = 0;
        for (size_t v = 0; v < damaged.size(); ++v) {
            const std::string& d = damaged[v];
            f.write(d);
            set_input(f.path);
            for (int n = 1; n <= s.structures; ++n) {
                empty_structure_tables();
                headless::clear();
                if (s.read(n, 0) == 0) {
                    ++refused;
                    if (headless::count("error") != 1 || natom != 0)
                        ++other;
                    continue;
                }
                const Atoms a = Atoms::now();
                bool known = false;
                for (const Atoms& g : good)
                    known = known || a.same(g);
                if (a.z.size() < count && s.open_end &&
                    ((v >= first_cut && !d.empty() && d.back() == '\n') || open_loss.count(v) != 0)) {
                    ++line_end_cuts;
                } else if (a.z.size() < count) {
                    if (short_reads++ == 0)
                        ADD_FAILURE() << "read with " << a.z.size() << " of " << count << " atoms, structure " << n
                                      << ":\n" << d;
                } else if (!known && v < first_cut) {
                    if (other++ == 0)
                        ADD_FAILURE() << "read as other atoms, structure " << n << ":\n" << d;
                } else {
                    ++whole;
                }
            }
        }
        EXPECT_EQ(short_reads, 0);
        EXPECT_EQ(other, 0);
        EXPECT_GT(refused, 0);
        std::printf("%-22s %zu damaged files: %d reads refused, %d whole, %d short, %d other, %d cut at a line end, or first or last row blank\n",
                    s.what, damaged.size(), refused, whole, short_reads, other, line_end_cuts);
    }
}

// A refusal names the file as well as the line when the read goes through
// the one read path.
TEST_F(ReadWhole, RefusalsNameTheFileAndTheLine)
{
    TempFile f("named.log");
    f.write(slurp(data_path("damaged/gaussian_out_row2_blank_silent_atom_loss.log")));
    set_input(f.path);
    infmt = FMT_GAUSS_OUT;
    headless::script_answers({0});   // the structure list: the first
    EXPECT_EQ(read_structure_file(0), 0);
    ASSERT_GE(headless::count("error"), 1);
    const std::string msg = headless::last("error").text;
    EXPECT_NE(msg.find("(line 23)"), std::string::npos) << msg;
    EXPECT_NE(msg.find("File: " + f.path), std::string::npos) << msg;
    // A read outside it (the reader called alone) shows the text alone.
    headless::clear();
    expect_read_refused(read_gaussian, "alone", slurp(f.path), 1, "alone");
    EXPECT_EQ(headless::last("error").text.find("File:"), std::string::npos);
}

// A Gaussian input read writes its atom count to the log.
TEST_F(ReadWhole, GaussianInputLogsItsAtomCount)
{
    TempFile log("log");
    TempFile in("in");
    in.write("# hf\n\nwater\n\n0 1\nO 0.0 0.0 0.0\nH 0.96 0.0 0.0\nH -0.24 0.93 0.0\n\n");
    FILE* saved = outfile;
    outfile = std::fopen(log.path.c_str(), "w");
    ASSERT_NE(outfile, nullptr);
    set_input(in.path);
    EXPECT_EQ(read_gjf(1, 0), 1);
    std::fclose(outfile);
    outfile = saved;
    EXPECT_NE(log.read().find("Num atoms 3\n"), std::string::npos) << log.read();
}
