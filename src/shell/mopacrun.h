// What Compute > Mopac needs to know about MOPAC apart from starting it:
// where MOPAC is installed, which files a run leaves, when a run has ended
// and the heat of formation it found.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The places MOPAC is looked for, in order: mopac.exe and MOPAC2016.exe in
// every folder of path (the PATH, folders separated by ';'), then in the
// folders MOPAC's installers use under program_files, program_files_x86 and
// local_app_data (each may be empty), then C:\MOPAC.
std::vector<std::string> mopac_candidates(const std::string& path, const std::string& program_files,
                                          const std::string& program_files_x86, const std::string& local_app_data);
// The first candidate that exists; empty when none does.
std::string first_existing(const std::vector<std::string>& candidates,
                           const std::function<bool(const std::string&)>& exists);
// The folders of the candidates, each once, in order ("; "-separated), for
// the message that says where MOPAC was looked for.
std::string candidate_folders(const std::vector<std::string>& candidates);

// The names a run on the input file `input` may leave a file of the given
// extension (".arc", ".out") under: MOPAC 22 appends it to the whole input
// name ("job.inp.arc"), older versions put it in place of the input's
// extension ("job.arc"). The MOPAC 22 name first.
std::vector<std::string> mopac_result_names(const std::string& input, const char* ext);

// Whether the text of a MOPAC output file is complete: MOPAC ends it with
// "== MOPAC DONE ==" (and, before that, the "JOB ENDED" box).
bool mopac_output_complete(const std::string& text);
// The last heat of formation of a MOPAC output or archive text ("FINAL HEAT
// OF FORMATION =" or "HEAT OF FORMATION =", kcal/mol); false when there is none.
bool mopac_heat_of_formation(const std::string& text, double* kcal);
