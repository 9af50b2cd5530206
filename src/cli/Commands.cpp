// The table of subcommands: one line each, the code in cmd_<name>.cpp.
#include "cli/Cli.h"

namespace cli {

// The subcommands have no headers of their own; these declarations are what ties the table to
// their definitions. Each definition must sit in namespace cli with exactly this signature,
// because the table stores it as a plain function pointer. A definition that differs in name,
// namespace or parameters still compiles, and the mismatch shows only when the program is linked.
int runLists(const std::vector<std::string>& argv);
int runExport(const std::vector<std::string>& argv);
int runCheck(const std::vector<std::string>& argv);
int runCollect(const std::vector<std::string>& argv);
int runResult(const std::vector<std::string>& argv);
int runReport(const std::vector<std::string>& argv);
int runAudit(const std::vector<std::string>& argv);
int runIdentify(const std::vector<std::string>& argv);
int runList(const std::vector<std::string>& argv);
int runUpdateCommand(const std::vector<std::string>& argv);
int runAdd(const std::vector<std::string>& argv);
int runMerge(const std::vector<std::string>& argv);
int runCompare(const std::vector<std::string>& argv);
int runRollup(const std::vector<std::string>& argv);

// The table is built on the first call and shared by reference afterwards. A new subcommand needs
// a declaration above and a row here, in the order name, summary, function. The typed name is the
// row's string, independent of the function's: "update" runs runUpdateCommand. Names and summaries
// are bare pointers, so they should stay string literals, which live as long as the program.
const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"lists", "decode, encode and publish the scrambled master lists", runLists},
      {"export", "write the spreadsheet text of an audit, totals or result file", runExport},
      {"check", "load a data file or master list and print its sections or damage", runCheck},
      {"collect", "fold audit files into a totals file", runCollect},
      {"compare", "compare two audit rounds (audit, totals or result files) per program and per PC",
       runCompare},
      {"merge", "merge totals files into the totals of all their audit files", runMerge},
      {"result", "build a result file (.rst) from a totals file", runResult},
      {"rollup", "roll department results up into the organisation's result", runRollup},
      {"report", "write the report pages of a result file", runReport},
      {"audit", "audit this PC and save the audit file (.ipt)", runAudit},
      {"identify", "print the identity of program files from their version resource", runIdentify},
      {"list", "print the numbered program list of a totals or result file", runList},
      {"add", "add program files by hand to a saved audit file's #ADDLIST", runAdd},
      {"update", "fetch the master lists that are newer on the update server", runUpdateCommand},
  };
  return table;
}

}  // namespace cli
