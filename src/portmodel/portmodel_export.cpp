// The host configuration export (an XML description of the legacy port
// table's ports) and the import side, which reads nothing.
#include "portmodel/menu_items.h"
#include "portmodel/nicadapter.h"
#include "portmodel/pm_legacy.h"

#include "framework/cfi_menu.h"
#include "framework/cfi_ui.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "framework/xmlw.h"
#include "platform/device_path.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>

namespace {

// Saves the ports of the legacy table as XML and offers this through an interactive menu. A save
// runs from the menu row through the filename prompt to portImport_WriteHostFile, which opens a
// replacement file, has portImport_WriteHost write one port element per slot, and commits the
// result. The import row takes a similar path, but its reader returns an error code at once, so
// control goes straight to releasing the empty list. Loops over the table start at slot 0 and stop
// at the first null CNA_getPort, so ports must be stored without gaps to be seen.
int import_item() { return portImport_ImportAndUserInput(); }

// The end row closes the table, so new rows belong above it. The exit row is tied to
// portImport_ExitMenu, which acts on g_importMenu and not on a menu passed to it.
CFI_PARAM_ROW g_importItems[] = {
    cfi_menuItem("save", "Save Host Configuration", &portImport_SaveHostToFile),
    cfi_menuItem("import", "Import CNA Configuration", &import_item),
    pm_menu::select_port_item(),
    pm_menu::refresh_item(),
    pm_menu::exit_item(&portImport_ExitMenu),
    cfi_endRow(),
};

CFI_MENU g_importMenu{"CNA Import Menu", "CNA Import Menu", "enter selection", 0, 0, nullptr, g_importItems, 0,
                      "End Of Table", {}};

}  // namespace

int portImport_SaveXMLPort(int, const portEntry_t*) { return 0; }

int portImport_SaveXMLCna(int fd, const portEntry_t* port) {
    CorenWriteXmlTag(fd, nullptr, COREN_XML_OPEN, 0, "port");
    portImport_SaveXMLPort(fd, port);
    CorenWriteXmlTag(fd, nullptr, COREN_XML_CLOSE, 0, "port");
    return 0;
}

int portImport_WriteHost(int fd) {
    // A failed opening tag does not stop the write; the code is kept in rc and returned after the
    // loop and the closing tag.
    int rc = CorenWriteXmlTag(fd, nullptr, COREN_XML_OPEN, 0, "Host") == 0 ? 0 : CLI_ERR_CLI_WRITE_FAILED;
    for (int slot = 0; CNA_getPort(slot) != nullptr; ++slot) {
        portImport_SaveXMLCna(fd, CNA_getPort(slot));
        char comment[64];
        // The number is the zero-based slot, so the first port is closed by "End CNA No. 0". The
        // text needs at most 24 bytes even for the longest int.
        std::snprintf(comment, sizeof comment, "End CNA No. %d", slot);
        CorenWriteXmlComment(fd, comment);
    }
    if (CorenWriteXmlTag(fd, nullptr, COREN_XML_CLOSE, 0, "Host") != 0) rc = CLI_ERR_CLI_WRITE_FAILED;
    return rc;
}

int portImport_WriteHostFile(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "That filename is invalid.\n");
        return CLI_ERR_CLI_INVFILE;
    }
    // Written beside the name and renamed over it: a link or FIFO planted at
    // the name is refused, and a failed write leaves the old file as it was.
    plat::Replacement out;
    if (out.begin(name) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "That filename is invalid.\n");
        return CLI_ERR_CLI_INVFILE;
    }
    int rc = portImport_WriteHost(out.fd());
    // The commit must come after the rc test, because it puts the new file in place of the old
    // one. When writing failed, out goes out of scope without a commit.
    if (rc == 0 && out.commit() != 0) rc = CLI_ERR_CLI_WRITE_FAILED;
    return rc;
}

int portImport_SaveHostToFile() {
    TRACEN_ENTER();
    TRACEN_LOG(TRACEN_LEVEL_USER, "What is the filename you would like to save this Host to? ");
    char name[257];
    // A failed read is turned into an empty name, so it takes the same path as a blank answer and
    // the buffer is never used unset.
    if (cfi_ui_readUserInput(name, sizeof name) != 0) name[0] = '\0';
    int rc;
    if (name[0] == '\0') {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "That filename is invalid.\n");
        rc = CLI_ERR_CLI_INVFILE;
    } else {
        rc = portImport_WriteHostFile(name);
        if (rc == 0)
            TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved this Host info to file %s.\n", name);
        else
            TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to save this Host info to file %s.\n", name);
    }
    nicadapter_pause();
    return rc;
}

int portImport_ImportPortFromFile(PORT_IMPORTED_CNA**, int*, const char*) { return CLI_ERR_CLI_STATS_UNAVAILABLE; }

int portImport_userInputImport(PORT_IMPORTED_CNA**) { return 0; }

// Imported records and their data buffers come from the C allocator.
PORT_IMPORTED_CNA** portImport_freeCnas(PORT_IMPORTED_CNA** list) {
    if (list == nullptr) return list;
    // Stops at the first null, so records must be packed from the front. Each freed entry is set
    // to null, which makes a second call on the same list do nothing.
    for (int i = 0; i < PORT_IMPORT_LIST_SIZE && list[i] != nullptr; ++i) {
        // The data buffer goes first, since its pointer is stored in the record freed next.
        std::free(list[i]->data);
        std::free(list[i]);
        list[i] = nullptr;
    }
    return list;
}

int portImport_ImportAndUserInput() {
    // The zeroed array lets portImport_freeCnas stop at once when nothing was stored. Its size
    // must stay PORT_IMPORT_LIST_SIZE, the bound used there.
    PORT_IMPORTED_CNA* list[PORT_IMPORT_LIST_SIZE] = {};
    int count = 0;
    const int rc = portImport_ImportPortFromFile(list, &count, nullptr);
    if (rc == 0) {
        const int slot = nicadapter_get_current_instance();
        portImport_userInputImport(list);
        CNA_setCurrenPorttInstance(slot);
    }
    // Runs on failure too, so records stored before an error are released. The array itself is on
    // the stack and is not freed.
    portImport_freeCnas(list);
    return rc;
}

int portImport_setNetworkSettings(portEntry_t*, PORT_IMPORTED_CNA*, int) { return 0; }
int portImport_setiSCSIName(portEntry_t*, PORT_IMPORTED_CNA*, int) { return 0; }
int portImport_setCnaLevelParams(portEntry_t*, PORT_IMPORTED_CNA*, int) {
    TRACEN_ENTER();
    return 0;
}
int portImport_setFirmwareSettings(portEntry_t*) { return 0; }

int get_port_instances_for_ports(int* list) {
    int n = 0;
    for (int slot = 0; CNA_getPort(slot) != nullptr; ++slot)
        if (list) list[n++] = CNA_getPort(slot)->tableInst;
    return n == 0 ? CLI_ERR_CLI_NO_PORT : 0;
}

// Keeps the entered numbers that match some port's tableInst, in the order entered; numbers must
// end with -1. With instances 1, 2 and 3, the input {3, 9, 1, -1} fills list with 3 and 1 and
// returns 0. No match at all gives CLI_ERR_CLI_INV.
int create_port_list_based_on_user_input(const int* numbers, int* list) {
    int kept = 0;
    for (int i = 0; numbers && numbers[i] != -1; ++i) {
        for (int slot = 0; CNA_getPort(slot) != nullptr; ++slot) {
            if (CNA_getPort(slot)->tableInst == numbers[i]) {
                if (list) list[kept] = numbers[i];
                ++kept;
                // Stops at the first match, so one entered number is kept once even if two slots
                // share an instance. A number entered twice is kept twice.
                break;
            }
        }
    }
    return kept == 0 ? CLI_ERR_CLI_INV : 0;
}

int portImport_Menu() {
    TRACEN_ENTER();
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    return cfi_ui_enterMenu(&g_importMenu);
}

int portImport_ExitMenu() {
    TRACEN_ENTER();
    g_importMenu.active = 0;
    return 0;
}

int cfi_nums_mod_as_index(int* values, int count) {
    // Works in place and stops at count or at -1, so {1, 3, -1} becomes {0, 2, -1}. An entry of 0
    // becomes -1 and would end a later pass early.
    for (int i = 0; values && i < count && values[i] != -1; ++i) values[i] -= 1;
    return 0;
}
