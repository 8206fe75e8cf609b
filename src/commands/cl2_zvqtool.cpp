// The "-zvqtool" switch: the update-inventory tool's own key=value words.
#include "commands/commands.h"

#include "update/zvqtool.h"

// Start-up has just read the rows: this look at the words leaves them.
int cl2_zvqtool_params_startup(int argc, char** argv) { return zvqtool::check_user_input(argc, argv); }

int cl2_zvqtool_params(int argc, char** argv) {
    const int rc = xmltool_analyze_user_input(argc, argv);
    return rc == XMLTOOL_VERSION_SHOWN ? 0 : rc;
}

int cl2_zvqtool() { return xmltool_process(); }
