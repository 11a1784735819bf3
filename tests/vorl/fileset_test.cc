// Whole files through the file set: the byte layout of a finished file,
// read-write-read of rich programs, history across runs, the open-file
// limit, lazy bodies, and the refusal of malformed or dangerous input.
#include <dirent.h>

#include "fileset_fixture.h"

using namespace vorl_files;

namespace {

// Linux keeps one entry here per open descriptor, the test runner's own included, so a result
// means something only as a difference from a count taken earlier in the same process.
int count_open_fds()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.') n++;
    closedir(d);
    return n - 1; // the directory stream itself
}

// The text with every occurrence of `from` replaced by `to`.
std::string renamed(std::string s, const std::string &from, const std::string &to)
{
    // The search resumes behind the inserted text, so a replacement that itself contains `from` is
    // not replaced again; otherwise turning "a" into "aa" would never end.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

size_t find_after(const std::string &bytes, const std::string &what, size_t from)
{
    size_t pos = bytes.find(what, from);
    // gtest's ASSERT macros work only in functions returning void, so a miss is recorded as a
    // failure and npos goes back to the caller.
    EXPECT_NE(pos, std::string::npos) << what;
    return pos;
}

}  // namespace

TEST(FileLayout, HeaderPointerRecordBodiesTablesAnnotationsEndMark)
{
    std::string path = test_path(".vorl");
    write_one_proc_program(path);
    std::string f = file_bytes(path);

    // Header: magic in the writer's order, int width 4, two versions.
    int one = 1;
    bool little = *(char *)&one == 1;
    EXPECT_EQ(f.substr(0, 4), little ? "sgiP" : "Pigs");
    // The width field is the same four bytes on either kind of host. The explicit length is needed
    // because the literal's NULs would otherwise end the string.
    EXPECT_EQ(f.substr(4, 4), std::string("\0\0\0\4", 4));
    // Each version is a length, which counts the NUL but not the padding, and a text padded to a
    // multiple of four: "1.1.1" gives 5 + 1 = 6, stored in 8 bytes. With its length that makes 12
    // bytes, so the header ends at 8 + 12 + 12 = 32.
    EXPECT_EQ(f.substr(8, 12), int_bytes(6) + std::string("1.1.1\0  ", 8));
    EXPECT_EQ(f.substr(20, 12), int_bytes(6) + std::string("1.1.2\0  ", 8));

    // The pointer record at 32: 53 bytes, byte for byte.
    start_library();
    // A name's first use is written as -slot-1 followed by its text. The extra -1 keeps slot 0
    // negative too, so it differs from a later use, which is the plain slot.
    int slot = base_stream::hash(k_file_symtab_ptr);
    // The global table's offset is the last int of the record, 53 - 4 = 49 bytes in, which is byte
    // 81 of the file.
    int gtab = int_at(f, 32 + 49);
    // The fields before the name take 1 + 4 + 4 + 3 + 4 + 4 + 4 = 24 bytes. The name has 17
    // characters and a NUL, hence the length 18, and is padded to 20; an int, the tag 'i' and the
    // offset complete 24 + 20 + 4 + 1 + 4 = 53.
    std::string ptr = std::string(1, '\1') + int_bytes(1) + int_bytes(0) +
                      std::string(3, '\0') + int_bytes(1) + int_bytes(-slot - 1) +
                      int_bytes(18) + std::string("!file_symtab_ptr!\0  ", 20) +
                      int_bytes(1) + "i" + int_bytes(gtab);
    ASSERT_EQ(ptr.size(), 53u);
    EXPECT_EQ(f.substr(32, 53), ptr);

    // The body follows at 85, the global table after it, the end mark last.
    EXPECT_EQ(f[85], '\1');  // the body's "!block!" mark
    EXPECT_GT(gtab, 85);
    EXPECT_LT(gtab, (int)f.size());
    EXPECT_EQ(f.substr(f.size() - 4), std::string(4, '\0'));
    EXPECT_NE(f.find("!base_symtab!", gtab), std::string::npos);
    EXPECT_EQ(f.substr(85, gtab - 85).find("!file_symtab_ptr!"), std::string::npos);

    // Reading records the body's offset and leaves the history behind.
    new_file_set();
    file_set_entry *e = fileset->add_file(path.c_str(), nullptr);
    e->reset_proc_iter();
    proc_sym *p = e->next_proc();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name(), "only");
    // The header's 32 bytes and the pointer record's 53 put the first body at 85.
    EXPECT_EQ(p->file_offset(), 85);
    EXPECT_EQ(p->file(), e);
    EXPECT_FALSE(p->is_extern());
    EXPECT_EQ(e->next_proc(), nullptr);
    // The history annotations stay on the entry after reading, while those that carry data for the
    // reader itself are used up and taken off.
    EXPECT_NE(e->peek_annote(k_history), nullptr);
    EXPECT_NE(e->peek_annote(k_version_history), nullptr);
    EXPECT_EQ(e->peek_annote(k_proc_in_file), nullptr);
    EXPECT_EQ(e->peek_annote(k_C_type_size), nullptr);
    end_file_set();
}

TEST(FileLayout, WithoutProceduresTheGlobalTableFollowsThePointerRecord)
{
    std::string path = test_path(".vorl");
    program_writer w(path);
    w.finish();
    std::string f = file_bytes(path);
    // With no body in between, the table starts at 32 + 53 = 85, where a first body would
    // otherwise be.
    EXPECT_EQ(int_at(f, 32 + 49), 85);
    std::string d = dump(path);
    EXPECT_NE(d.find("Global symbol table"), std::string::npos);
}

TEST(FileLayout, MachineParametersAndFileNumberTravelInTheAnnotationRecord)
{
    std::string path = test_path(".vorl");
    {
        program_writer w(path);
        // A new file set puts the target back to its defaults, as checked below, so the parameters
        // are changed only once the writer exists, and before finish().
        target.size[C_long] = 64;
        target.align[C_long] = 64;
        target.is_big_endian = TRUE;
        target.ptr_diff_type = C_long;
        w.fse->set_file_id(7);
        w.finish();
    }
    new_file_set();
    EXPECT_EQ(target.size[C_long], 32);  // a new file set starts from defaults
    file_set_entry *e = fileset->add_file(path.c_str(), nullptr);
    EXPECT_EQ(target.size[C_long], 64);
    EXPECT_EQ(target.align[C_long], 64);
    EXPECT_EQ(target.size[C_int], 32);
    EXPECT_TRUE(target.is_big_endian);
    EXPECT_EQ(target.ptr_diff_type, C_long);
    EXPECT_EQ(e->file_id(), 7);
    EXPECT_EQ(fileset->find_by_num(7), e);
    EXPECT_EQ(fileset->find_by_num(8), nullptr);
    // The values have moved into the entry and the target by now, so their annotations are gone.
    EXPECT_EQ(e->peek_annote(k_file_num), nullptr);
    EXPECT_EQ(e->peek_annote(k_is_big_endian), nullptr);
    end_file_set();
}

TEST(FileRoundTrip, RichProgramReadWrittenAndReadAgainPrintsTheSame)
{
    std::string first = test_path("_1.vorl"), second = test_path("_2.vorl");
    // Static storage keeps both texts valid for as long as the global pointer may refer to them.
    static char run1[] = "vorl-test first run", run2[] = "vorl-test second run";
    _vorl_command_line = run1;
    write_rich_program(first);
    _vorl_command_line = run2;
    copy_file(first, second);
    _vorl_command_line = nullptr;

    std::string d1 = dump(first), d2 = dump(second);
    // A dump mentions its own file's path, so the second path is mapped back to the first. The
    // histories are left out because the copy has one run more.
    EXPECT_EQ(without_history(d1), without_history(renamed(d2, second, first)));

    // The content really is there, flat as stored.
    for (const char *s :
         {"PROC P:main", "PROC P:helper", "BLOCK", "BLOCK END", "LOOP (Top=L:main.top",
          "FOR (Index=main.i Test=SLTE", "FOR LB", "FOR LANDING PAD", "IF (Jumpto=",
          "IF ELSE", "Block symbol table: `inner'", "Block symbol table: `innermost'",
          "[\"line\": 12 \"rich.c\"]", "[\"test_note\": \"loop node\"]",
          "[\"test_note\": \"a type note\"]", "[\"test_note\": \"file table\"]",
          "[\"test_note\": \"def\"]", "123456789012345678901", "declared_only",
          "text \\\"quoted\\\"", "Procedure symbol table: `main'"})
        EXPECT_NE(d1.find(s), std::string::npos) << s << "\n" << d1;
    EXPECT_LT(d1.find("PROC P:helper"), d1.find("PROC P:main"))
        << "the file table's procedures come first";

    // One history per run, the earlier run's first.
    size_t h1 = d2.find("[\"history\": \"vorl-test first run\"]");
    size_t h2 = d2.find("[\"history\": \"vorl-test second run\"]");
    ASSERT_NE(h1, std::string::npos) << d2;
    ASSERT_NE(h2, std::string::npos) << d2;
    EXPECT_LT(h1, h2);
    // The first run's version entry stands before the second run's history, and a further version
    // entry must follow it, so each run keeps its own pair.
    size_t v1 = d2.find("[\"version_history\":");
    ASSERT_NE(v1, std::string::npos);
    EXPECT_LT(v1, h2);
    EXPECT_NE(d2.find("[\"version_history\":", v1 + 1), std::string::npos);
    // Copying must not have added the second run to its input.
    EXPECT_EQ(d1.find("second run"), std::string::npos);
}

TEST(FileRoundTrip, ExpressionTreesComeBackOnRequest)
{
    std::string path = test_path(".vorl");
    write_rich_program(path);
    std::string flat = dump(path), trees = dump(path, true);
    // Flat: the mul is a node of its own that the add names; as trees it
    // is the add's sub-expression "e1".
    EXPECT_NE(flat.find("add"), std::string::npos);
    EXPECT_EQ(flat.find("e1: mul"), std::string::npos);
    EXPECT_NE(trees.find("e1: mul"), std::string::npos) << trees;
}

TEST(OpenFiles, LimitOfOneGivesTheSameResultsWithOneStreamOpen)
{
    std::string a = test_path("_a.vorl"), b = test_path("_b.vorl");
    std::string c1 = test_path("_c1.vorl"), c2 = test_path("_c2.vorl");
    write_rich_program(a);

    // Copying with the input and the output taking turns on one stream.
    copy_file(a, c1);
    // The last argument limits the open files to one, so input and output have to close and reopen
    // their streams in turn; the result must still match the unlimited copy byte for byte.
    copy_file(a, c2, 1);
    EXPECT_EQ(file_bytes(c1), file_bytes(c2));

    // Two inputs with the same global table (b is a copy of a), read in
    // turns, never more than one file open; a body read again after the
    // stream was closed comes back the same.
    write_two_proc_program(a);
    copy_file(a, b);
    std::string da = dump(a);
    new_file_set();
    // The baseline is taken before any input is added, so each later check allows exactly one
    // stream on top of it.
    int base = count_open_fds();
    fileset->set_max_open_files(1);
    EXPECT_EQ(fileset->get_max_open_files(), 1);
    file_set_entry *ea = fileset->add_file(a.c_str(), nullptr);
    EXPECT_LE(count_open_fds(), base + 1);
    file_set_entry *eb = fileset->add_file(b.c_str(), nullptr);
    EXPECT_LE(count_open_fds(), base + 1);
    ea->reset_proc_iter();
    eb->reset_proc_iter();
    // Each input yields a "helper" of its own, but "main" is one symbol shared by both through the
    // global table, so only one entry can yield it.
    proc_sym *helper_a = ea->next_proc(), *helper_b = eb->next_proc();
    proc_sym *main_b = eb->next_proc();  // the later file's "main" wins
    ASSERT_TRUE(helper_a && helper_b && main_b);
    EXPECT_EQ(ea->next_proc(), nullptr);
    std::string out;
    // The third read returns to the first file after the second has been used, which forces its
    // stream to be reopened. Each flush_proc() drops the body, so the next read_proc() has to go
    // to the file again.
    for (proc_sym *p : {helper_a, helper_b, helper_a, main_b}) {
        p->read_proc(FALSE, FALSE);
        EXPECT_LE(count_open_fds(), base + 1);
        out += printed([&](FILE *fp) { p->block()->print(fp, 0); });
        p->flush_proc();
    }
    end_file_set();
    std::string helper = da.substr(da.find("PROC P:helper"));
    // The 9 is the length of "PROC END\n", which keeps the closing line in the piece; "main" comes
    // last in the dump and needs no such cut.
    helper = helper.substr(0, helper.find("PROC END\n") + 9);
    std::string mainp = da.substr(da.find("PROC P:main"));
    EXPECT_EQ(out, helper + helper + helper + mainp);
}

TEST(OpenFilesDeathTest, NegativeAndZeroLimits)
{
    new_file_set();
    // A death test runs its statement in a child process, so the parent's file set is untouched by
    // the failure.
    EXPECT_DEATH(fileset->set_max_open_files(-1),
                 lit("file_set::set_max_open_files - maximum must be non-negative"));
    std::string path = test_path(".vorl");
    write_one_proc_program(path);
    new_file_set();
    // Zero is accepted by the setter and fails only when the first stream is to be opened.
    fileset->set_max_open_files(0);
    EXPECT_DEATH(fileset->add_file(path.c_str(), nullptr),
                 lit("file_set::open_stream - max open files is zero"));
    end_file_set();
}

// Each malformed file ends with exit status 1 and a message naming the
// file (or the library's own assertion where it has one).
TEST(MalformedFilesDeathTest, RefusedWithAClearMessage)
{
    std::string good = test_path("_good.vorl");
    write_one_proc_program(good);
    std::string f = file_bytes(good);
    int gtab = int_at(f, 32 + 49);

    struct variant {
        std::string name;
        std::string bytes;
        std::string message;
        // True where the library's assertion ends the process, so that any unsuccessful end is
        // accepted; false where it must be exit status 1 exactly.
        bool assertion;
    };
    std::vector<variant> cases;
    // Bytes 81 to 84 hold the global table's offset. These three cases replace just those four
    // bytes: with -1, with a place 100 bytes past the end, and with 8, which lies inside the
    // 32-byte header.
    cases.push_back({"unfinished",
                     f.substr(0, 81) + int_bytes(-1) + f.substr(85),
                     "has no symtab pointer -- probably the result of a VORL file "
                     "which was never completely written out", false});
    cases.push_back({"pointer_beyond_end",
                     f.substr(0, 81) + int_bytes((int)f.size() + 100) + f.substr(85),
                     "has a symtab pointer", false});
    cases.push_back({"pointer_into_header",
                     f.substr(0, 81) + int_bytes(8) + f.substr(85),
                     "has a symtab pointer", false});
    std::string no_ptr = f;
    // The altered name keeps its 17 characters, so the length field and the offsets behind it
    // remain right and only the lookup by name fails.
    no_ptr.replace(no_ptr.find("!file_symtab_ptr!"), 17, "!file_symtab_ptX!");
    cases.push_back({"no_pointer_annotation", no_ptr, "does not contain a symtab pointer",
                     false});
    cases.push_back({"not_vorl", std::string("hello, this is text\n"), "is not a VORL file",
                     false});
    // Cut in the header, the pointer record, the tables, the annotations.
    for (size_t cut : {(size_t)0, (size_t)20, (size_t)50, (size_t)gtab + 10,
                       f.size() - 30}) {
        std::string name = "truncated_" + std::to_string(cut);
        // Which read fails first depends on the cut, so only the file's path is required in the
        // message. It is built the same way as the path in the loop below and must stay in step
        // with it.
        cases.push_back({name, f.substr(0, cut),
                         test_path("_" + name + ".vorl"), false});
    }
    std::string counters = f;
    // The search starts at the global table, and the replacement has the same 13 characters, so
    // nothing moves.
    counters.replace(counters.find("!next_sym_id!", gtab), 13, "!next_sym_iX!");
    cases.push_back({"missing_counter", counters,
                     "base_symtab::read - missing next sym_id annotation", true});

    for (const variant &v : cases) {
        std::string path = test_path(std::string("_") + v.name + ".vorl");
        put_file_bytes(path, v.bytes);
        auto run = [&] {
            new_file_set();
            fileset->add_file(path.c_str(), nullptr);
            // Reached only when the file was accepted; status 0 then fails either kind of
            // expectation.
            exit(0);
        };
        if (v.assertion)
            EXPECT_DEATH(run(), lit(v.message)) << v.name;
        else
            EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), lit(v.message)) << v.name;
    }
}

TEST(MalformedFilesDeathTest, BadBodiesAreRefusedWhenRead)
{
    std::string good = test_path("_good.vorl");
    write_one_proc_program(good);
    std::string f = file_bytes(good);

    // Bodies are read lazily, so add_file() and next_proc() succeed on these files and the refusal
    // has to come from read_proc().
    auto read_body = [](const std::string &path) {
        new_file_set();
        file_set_entry *e = fileset->add_file(path.c_str(), nullptr);
        e->reset_proc_iter();
        proc_sym *p = e->next_proc();
        p->read_proc(FALSE, FALSE);
        exit(0);
    };

    // The body's offset in the "!proc_in_file!" annotation: 'i' then 85.
    size_t at = find_after(f, "!proc_in_file!", int_at(f, 81));
    // The search looks for the tag and the value together, and the + 1 steps over the tag, so
    // `off` is the first of the four offset bytes.
    size_t off = find_after(f, std::string("i") + int_bytes(85), at) + 1;
    for (int bad : {1000000, -7}) {
        std::string beyond = f.substr(0, off) + int_bytes(bad) + f.substr(off + 4);
        std::string path = test_path("_offset.vorl");
        put_file_bytes(path, beyond);
        EXPECT_DEATH(read_body(path), lit("lies outside the file")) << bad;
    }

    // The body list's end mark turned into an end-of-sequence record.
    size_t le = find_after(f, "!list_end!", 85);
    // An annotation's name starts 24 bytes after its mark byte, as in the pointer record; the
    // check below confirms that the mark was hit.
    size_t mark = le - 24;
    ASSERT_EQ(f[mark], '\1');
    std::string early = f;
    early[mark] = '\0';
    std::string path = test_path("_early.vorl");
    put_file_bytes(path, early);
    EXPECT_DEATH(read_body(path), lit("tree node list without its end mark in file"));

    // A body that does not start with the procedure's block mark.
    std::string no_begin = f;
    no_begin.replace(find_after(f, "!block!", 85), 7, "!blocX!");
    put_file_bytes(path, no_begin);
    EXPECT_DEATH(read_body(path), lit("tree_proc::tree_proc - missing proc begin mark"));
}

TEST(MalformedFilesDeathTest, DeepNestingIsRefusedNotOverflowed)
{
    // A body of 5000 nested loops, built as bytes from the records of a
    // real loop: mark, then (nested) body, then an empty test.
    std::string path = test_path(".vorl");
    {
        program_writer w(path);
        proc_sym *p = w.proc("deep", true);
        proc_symtab *pst = program_writer::locals(p);
        // Both null lists are written as end marks, so this one loop supplies the bytes for a loop
        // record and for a list end.
        program_writer::body(p)->append(new tree_loop(nullptr, nullptr,
            pst->new_label("c"), pst->new_label("b"), pst->new_label("t")));
        w.finish();
    }
    std::string f = file_bytes(path);
    size_t loop = find_after(f, "!loop!", 85);
    size_t mark = loop - 24;
    ASSERT_EQ(f[mark], '\1');
    size_t end1 = find_after(f, "!list_end!", loop);
    size_t end1_mark = end1 - 24;
    // The first end mark wrote the name in full; later ones use the slot.
    std::string loop_mark = f.substr(mark, end1_mark - mark);
    // The full form is 24 bytes of fields, the 10 characters and NUL padded to 12, and one int: 24
    // + 12 + 4 = 40.
    std::string end_mark = f.substr(end1_mark, 40);  // the full-name form
    ASSERT_EQ(end_mark.substr(24, 10), "!list_end!");
    // Inserts `n` loop records in front of the original loop's first end mark. A loop closes two
    // lists, body and test, so a balanced file needs 2 * n end marks, after which the original's
    // own two close the outermost loop.
    auto nest = [&](int n, bool closed) {
        std::string nested;
        for (int k = 0; k < n; k++) nested += loop_mark;
        if (closed)
            for (int k = 0; k < 2 * n; k++) nested += end_mark;
        std::string deep = f.substr(0, end1_mark) + nested + f.substr(end1_mark);
        // The tables moved along.
        deep.replace(81, 4, int_bytes(int_at(f, 81) + (int)nested.size()));
        put_file_bytes(path, deep);
    };
    auto read_print_free = [&] {
        new_file_set();
        file_set_entry *e = fileset->add_file(path.c_str(), nullptr);
        e->reset_proc_iter();
        proc_sym *p = e->next_proc();
        p->read_proc(FALSE, FALSE);
        std::string s = printed([&](FILE *fp) { p->block()->print(fp, 0); });
        p->flush_proc();
        end_file_set();
        return s;
    };

    // Deep but within bounds: read, printed and freed.
    nest(900, true);
    std::string text = read_print_free();
    size_t loops = 0;
    for (size_t at = text.find("LOOP END"); at != std::string::npos;
         at = text.find("LOOP END", at + 1))
        loops++;
    // The 900 inserted loops sit inside the original one, hence 901, still under the limit of
    // 1000.
    EXPECT_EQ(loops, 901u);

    // The end marks can be left out, because the reader must stop at the depth limit long before
    // it would miss them.
    nest(5000, false);
    EXPECT_EXIT(read_print_free(), ::testing::ExitedWithCode(1),
                lit("tree nodes nested more than 1000 levels deep in file"));
}

TEST(FileSetDeathTest, OutputThatIsAnInputIsRefusedAndTheInputSurvives)
{
    std::string path = test_path(".vorl");
    write_one_proc_program(path);
    // The child processes work on the same disk, so comparing these bytes at the end shows whether
    // either attempt truncated the input.
    std::string before = file_bytes(path);
    EXPECT_EXIT(
        {
            new_file_set();
            fileset->add_file(path.c_str(), path.c_str());
            exit(0);
        },
        ::testing::ExitedWithCode(1), lit("is the input file"));
    std::string other = test_path("_in2.vorl");
    write_one_proc_program(other);
    std::string link = test_path("_link.vorl");
    // A link left by an earlier run would make symlink() fail.
    remove(link.c_str());
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    // The output is compared with the inputs of earlier entries too, and through a symbolic link:
    // here it resolves to the first entry's input, not to the second's own.
    EXPECT_EXIT(
        {
            new_file_set();
            fileset->add_file(path.c_str(), nullptr);
            fileset->add_file(other.c_str(), link.c_str());
            exit(0);
        },
        ::testing::ExitedWithCode(1), lit("is the input file"));
    EXPECT_EQ(file_bytes(path), before);
}

TEST(FileSetDeathTest, SecondInputMustAgreeWithTheFirst)
{
    std::string a = test_path("_a.vorl"), b = test_path("_b.vorl"), c = test_path("_c.vorl");
    {
        program_writer w(b);
        target.size[C_long] = 64;
        w.finish();
    }
    {
        program_writer w(c);
        // The same struct name with 96 bits here and 32 in the first input gives the global tables
        // a conflict.
        w.globs->install_type(new struct_type(TYPE_STRUCT, 96, "odd", 0));
        w.finish();
    }
    {
        program_writer w(a);
        w.globs->install_type(new struct_type(TYPE_STRUCT, 32, "odd", 0));
        w.finish();
    }
    EXPECT_EXIT(
        {
            new_file_set();
            fileset->add_file(a.c_str(), nullptr);
            fileset->add_file(b.c_str(), nullptr);
            exit(0);
        },
        ::testing::ExitedWithCode(1),
        lit("machine parameter annotation '!k_C_type_size!' does not match"));
    EXPECT_DEATH(
        {
            new_file_set();
            fileset->add_file(a.c_str(), nullptr);
            fileset->add_file(c.c_str(), nullptr);
            exit(0);
        },
        lit("type in global symbol table does not match"));
    // The flag is set inside the child process, so the check stays on for other tests. With it
    // off, the same pair that failed above is accepted.
    EXPECT_EXIT(
        {
            new_file_set();
            disable_global_symtab_check = TRUE;
            fileset->add_file(a.c_str(), nullptr);
            fileset->add_file(c.c_str(), nullptr);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FileSetDeathTest, EntryNeedsAName)
{
    new_file_set();
    EXPECT_EXIT(fileset->add_file(nullptr, nullptr), ::testing::ExitedWithCode(1),
                lit("file_set_entry requires at least one file name"));
    // The parent still holds the set made above, since the previous failure happened in a child.
    EXPECT_DEATH(new file_set, lit("file_set::file_set - only one file_set is allowed"));
    end_file_set();
}
