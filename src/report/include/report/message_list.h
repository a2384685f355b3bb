// Every message the program writes, in one list: its id, the outcome the
// document of a run that ends with it names (nullptr for a line that only
// standard error ever gets), its text, and whether it tells of a failure of
// the run (with the report in an /o file, the terminal gets it too). Each
// text takes its arguments in order: %s a text, %u and %lu a number, %04x a
// number in four hexadecimal digits.
//
// Included by report/messages.h, for the ids, and by report/messages.cpp, for
// the texts, each with its own KALVERO_MESSAGE(id, outcome, text, failure).
// clang-format off
// How a run ends, in its report.
KALVERO_MESSAGE(Usage, "ok", kUsage, false)
// the usage text, for a line that holds arguments but names no mode
KALVERO_MESSAGE(UsageError, "usage-error", kUsage, true)
KALVERO_MESSAGE(InvalidArgument, "usage-error", "ERROR: Invalid command line argument: %s.\n", true)
KALVERO_MESSAGE(MissingArgument, "usage-error", "ERROR: Missing command line argument: %s.\n", true)
KALVERO_MESSAGE(IncompatibleArguments, "usage-error", "ERROR: Incompatible command line arguments: %s.\n", true)
KALVERO_MESSAGE(FileNotFound, "usage-error", "ERROR: File not found: %s.\n", true)
KALVERO_MESSAGE(UnableToOpen, "usage-error", "ERROR: Unable to open file: %s.\n", true)
KALVERO_MESSAGE(NotConfiguration, "usage-error", "ERROR: Not a Dorvel configuration file: %s.\n", true)
KALVERO_MESSAGE(FailedToOpen, "failed", "Failed to open %s\n", true)
// a writing mode's, and a reading mode's that meets a writer's lock
KALVERO_MESSAGE(InUse, "in-use", "%s is in use by another program; nothing was changed.\n", true)
KALVERO_MESSAGE(BeingChanged, "in-use", "%s is being changed by another program; nothing was read.\n", true)
KALVERO_MESSAGE(RecordNotFound, "not-found", "Record ID %u, group \"%s\", type \"%s\" not found.\n", true)
KALVERO_MESSAGE(InvalidRecord, "failed", "Invalid Record specified.", true)
KALVERO_MESSAGE(NoProblems, "ok", "No problems found.\n", false)
KALVERO_MESSAGE(Problems, "problems", "%lu problem(s) found.\n", false)
KALVERO_MESSAGE(NoDifferences, "same", "No differences.\n", false)
KALVERO_MESSAGE(Differences, "different", "%lu difference(s).\n", false)
KALVERO_MESSAGE(Deleted, "deleted", "Record ID %u, group \"%s\", type \"%s\" deleted.\n", false)
// a dry run's: the deletion's outcome, nothing written
KALVERO_MESSAGE(WouldDelete, "deleted", "Record ID %u, group \"%s\", type \"%s\" would be deleted.\n", false)
KALVERO_MESSAGE(DeleteNotFound, "not-found", "Unable to delete record ID %u, group \"%s\", type \"%s\" : record not found.\n",
    true)
KALVERO_MESSAGE(SlotNamesNoRecord, "slot-names-no-record",
    "Unable to delete record ID %u, group \"%s\", type \"%s\" : its slot points at offset %lu, which holds no such "
    "record; nothing was changed.\n",
    true)
KALVERO_MESSAGE(DeleteNotUpdated, "unchanged",
    "Unable to delete record ID %u, group \"%s\", type \"%s\" : file could not be updated.\n", true)
// the same, with the rule's words or the system's reason
KALVERO_MESSAGE(DeleteNotUpdatedWhy, "unchanged",
    "Unable to delete record ID %u, group \"%s\", type \"%s\" : file could not be updated (%s).\n", true)
KALVERO_MESSAGE(DeleteHalfChanged, "half-changed",
    "Unable to delete record ID %u, group \"%s\", type \"%s\" : file is half-changed; the next run will restore "
    "it.\n",
    true)
KALVERO_MESSAGE(JournalInTheWay, "refused", "%s is in the way: a file of that name that KALVERO did not write.\n", true)
// also what a view or check run says on standard error of such a file
KALVERO_MESSAGE(LeftHalfChanged, "refused",
    "WARNING: %s was left half-changed by an interrupted %s; run KALVERO on it with write access to restore "
    "it.\n",
    true)
KALVERO_MESSAGE(Undeleted, "restored", "Record ID %u, group \"%s\", type \"%s\" restored from offset %lu.\n", false)
// a dry run's: the undeletion's outcome, nothing written
KALVERO_MESSAGE(WouldRestore, "restored", "Record ID %u, group \"%s\", type \"%s\" would be restored from offset %lu.\n",
    false)
KALVERO_MESSAGE(UndeleteNoTable, "not-found",
    "Unable to restore record ID %u, group \"%s\", type \"%s\" : table %u is not in the file; nothing was "
    "changed.\n",
    true)
KALVERO_MESSAGE(UndeleteCrcFails, "crc-fails",
    "Unable to restore record ID %u, group \"%s\", type \"%s\" : the file header or its table fails its CRC; run "
    "/c.\n",
    true)
KALVERO_MESSAGE(UndeleteSlotTaken, "slot-taken",
    "Unable to restore record ID %u, group \"%s\", type \"%s\" : a live record holds its slot.\n", true)
KALVERO_MESSAGE(UndeleteNoCopy, "no-deleted-copy",
    "Unable to restore record ID %u, group \"%s\", type \"%s\" : no deleted record of it lies on the chain.\n",
    true)
KALVERO_MESSAGE(UndeleteOverlaps, "overlaps",
    "Unable to restore record ID %u, group \"%s\", type \"%s\" : the deleted record at offset %lu overlaps "
    "another structure; nothing was changed.\n",
    true)
KALVERO_MESSAGE(UndeleteDataCrc, "crc-fails",
    "Unable to restore record ID %u, group \"%s\", type \"%s\" : the deleted record at offset %lu fails its data "
    "CRC (0x%08lx, expected 0x%08lx); nothing was changed.\n",
    true)
KALVERO_MESSAGE(UndeleteNotUpdated, "unchanged",
    "Unable to restore record ID %u, group \"%s\", type \"%s\" : file could not be updated.\n", true)
// the same, with the rule's words or the system's reason
KALVERO_MESSAGE(UndeleteNotUpdatedWhy, "unchanged",
    "Unable to restore record ID %u, group \"%s\", type \"%s\" : file could not be updated (%s).\n", true)
KALVERO_MESSAGE(UndeleteHalfChanged, "half-changed",
    "Unable to restore record ID %u, group \"%s\", type \"%s\" : file is half-changed; the next run will "
    "restore it.\n",
    true)
KALVERO_MESSAGE(StandardInputTooBig, "usage-error", "ERROR: Standard input holds more than 1 GiB.\n", true)
KALVERO_MESSAGE(StandardInputNotChangeable, "usage-error", "ERROR: Standard input cannot be changed: %s.\n", true)
// The last words of a run over several files.
KALVERO_MESSAGE(FilesChecked, "summary", "%lu file(s): %lu without problems, %lu with problems, %lu could not be read.\n",
    false)
KALVERO_MESSAGE(FilesCompared, "summary", "%lu file(s): %lu the same, %lu different, %lu could not be read.\n", false)
KALVERO_MESSAGE(FilesRead, "summary", "%lu file(s): %lu read, %lu could not be read.\n", false)
KALVERO_MESSAGE(FilesChanged, "summary", "%lu file(s): %lu changed, %lu refused, %lu could not be read.\n", false)
// a run over several files that a signal cut short, on standard error and in its summary document
KALVERO_MESSAGE(Interrupted, "interrupted", "KALVERO: interrupted; %lu file(s) changed, the rest untouched.\n", false)
KALVERO_MESSAGE(RepairClean, "clean", "No problems found.\n", false)
KALVERO_MESSAGE(Repaired, "repaired", "%lu repaired, %lu left.\n", false)
KALVERO_MESSAGE(RepairProblemsLeft, "problems-left", "%lu repaired, %lu left.\n", false)
// written, but the check of the result finds what the plan did not leave
KALVERO_MESSAGE(RepairStillProblems, "problems-left",
    "%lu repaired, %lu left.\nWARNING: the repaired file still has problems; run /c.\n", false)
// Standard error only.
KALVERO_MESSAGE(OutputIsTheConfiguration, nullptr, "ERROR: Output file is the configuration file: %s.\n", true)
KALVERO_MESSAGE(OutputIsTheList, nullptr, "ERROR: Output file is the list of file names: %s.\n", true)
KALVERO_MESSAGE(OutputIsAConfiguration, nullptr, "ERROR: Output file is a configuration file: %s.\n", true)
KALVERO_MESSAGE(OutputIsTheJournal, nullptr, "ERROR: Output file is the configuration file's journal: %s.\n", true)
KALVERO_MESSAGE(OutputNotText, nullptr, "ERROR: Output file is not a text file: %s.\n", true)
KALVERO_MESSAGE(OutputNotCreated, nullptr, "ERROR: Unable to create output file: %s.\n", true)
// A roll-back of an interrupted change, on standard error.
KALVERO_MESSAGE(RolledBack, nullptr, "Restored %s from an interrupted %s.\n", false)
KALVERO_MESSAGE(JournalMismatch, nullptr,
    "WARNING: %s does not fit the file beside it, which was changed since; nothing was restored, and it is kept "
    "for a person to look at.\n",
    false)
KALVERO_MESSAGE(JournalNotCreated, nullptr, "KALVERO: cannot create %s: %s\n", false)
KALVERO_MESSAGE(Reason, nullptr, "KALVERO: %s: %s\n", false)
KALVERO_MESSAGE(OutputLost, nullptr, "KALVERO: cannot write the output: %s\n", false)
KALVERO_MESSAGE(OutputLostAfterDeletion, nullptr, "KALVERO: cannot write the output (%s); the deletion was made.\n", false)
KALVERO_MESSAGE(OutputLostAfterRestore, nullptr, "KALVERO: cannot write the output (%s); the record was restored.\n", false)
KALVERO_MESSAGE(OutputLostAfterRepair, nullptr, "KALVERO: cannot write the output (%s); the repairs were made.\n", false)
KALVERO_MESSAGE(NotConfigurationReason, nullptr, "not a Dorvel configuration file (signature 0x%04x, version %u)", false)
KALVERO_MESSAGE(EmptyFileReason, nullptr, "not a Dorvel configuration file (empty file)", false)
KALVERO_MESSAGE(ShortFileReason, nullptr, "not a Dorvel configuration file (only %lu bytes)", false)
KALVERO_MESSAGE(DidYouMean, nullptr, "KALVERO: did you mean \"%s\"?\n", false)
// clang-format on
