/*
 * Holds the program's fixed message texts in one constant table, where an entry is told apart only
 * by its position.
 */
#include "app/messages.h"

namespace kalvero {

// The order of the entries is part of the table's meaning, so a text added, removed or moved has
// to be matched by the message numbering and by MESSAGE_COUNT. An extra entry does not compile,
// but one too few does, and leaves a null pointer at the end. The usage screen is a single entry
// made of adjacent literals that the compiler joins: a comma after one of its lines would split it
// and shift the messages behind it, while a comma lost between two messages would merge them. Its
// line breaks are the "\n" escapes, and the column alignment is plain spaces.
const std::array<const char*, MESSAGE_COUNT> message_table = {
    "",
    "ERROR: ",
    "Invalid command line argument",
    "Missing command line argument",
    "Incompatible command line arguments",
    "File not found",
    "Record not found",
    "Permission denied to perform operation on record ID number",
    "KALVERO [/s [/g <group name> /t <data type>]  |  /l  |  /c  |\n"
    "         /f <other filename> [/g <group name> /t <data type>]  |\n"
    "         /d  /g <group name> /t <data type>   |  /?]\n"
    "        [/j] [/o <output filename>][<configuration filename>]\n"
    "\n"
    "SUGGESTION: Use the /l option to get group and type names of existing\n"
    "records to use with the /s or /d option.\n"
    "\n"
    "Command-line options:\n"
    "   /?               Show this help screen.\n"
    "   /c               Check the config file for damage: CRCs, record\n"
    "                    headers, directory slots and the record chain.\n"
    "   /g <group name>  Specify record with <group name>. Required with /d,\n"
    "                    optional with /s.  If > 1 word, enclose in quotes.\n"
    "   /d               Delete record specified with /g <group name>\n"
    "                    /t <data type>.\n"
    "   /f <filename>    Compare with another configuration file, record by\n"
    "                    record and field by field.\n"
    "   /j               Write the results as one JSON document instead of text.\n"
    "   /l               List names of all records present in the config\n"
    "                    file.  Use this option to get group and type names of\n"
    "                    existing records to use with /s or /d option.\n"
    "   /o <filename>    Output results info to file <filename>.  Default is\n"
    "                    output to screen.\n"
    "   /s               Show record specified with /g <group name> /t <data type>.\n"
    "                    If not specified, output full dump of all records present\n"
    "                    in file.\n"
    "   /t <data type>   Specify record with <data type>. Required with /d,\n"
    "                    optional with /s.  If > 1 word, enclose in quotes.\n"
    "   <filename>       Name of Dorvel configuration file to process.\n"
    "                    Default is file named \"dorvel.cfg\" in the\n"
    "                    current working directory.\n",
    "Unable to open file",
    "Not a Dorvel configuration file",
};

}  // namespace kalvero
