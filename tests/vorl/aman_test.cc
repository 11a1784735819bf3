// The annotation registry: the predefined names, registration order,
// lookup by characters, and the refusal of a second registration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vorl/aman.h"
#include "vorl/stringtable.h"
#include "vorl/string_index.h"

namespace {

// Tests of a registry that lives in process-wide globals, so what one test registers stays visible
// to the tests that run after it in the same process. The fixture calls this function before each
// test, and it builds only what is still missing: the string table first, since definitions intern
// their names in it, then the registry and its predefined names. Tests that add names therefore
// compare against a count taken beforehand, and those that end in a fatal error or free the
// registry do so in a death-test child, which leaves the parent's registry as it was.
void ensure_registry()
{
    if (lexicon == nullptr)
        lexicon = new string_table;
    if (registered_annotes == nullptr) {
        init_aman();
        init_vorl_annotes();
    }
}

class AmanTest : public ::testing::Test {
protected:
    void SetUp() override { ensure_registry(); }
};

// One row per predefined name, in the order of registration. The row holds the address of the
// global, not its value, because the table is set up before the registration code has given the
// globals their text; the test reads through the pointer after SetUp.
struct expected_name {
    char **global;
    const char *text;
    boolean output;
};

// These strings are what files carry; a change here breaks every file.
const expected_name predefined[] = {
    {&k_fill, "fill", TRUE},
    {&k_repeat_init, "repeat_init", TRUE},
    {&k_multi_init, "multi_init", TRUE},
    {&k_enable_exceptions, "enable_exceptions", TRUE},
    {&k_line, "line", TRUE},
    {&k_reg_num, "reg_num", TRUE},
    {&k_fields, "fields", TRUE},
    {&k_call_by_ref, "call_by_ref", TRUE},
    {&k_orig_type, "orig_type", FALSE},
    {&k_common_block, "common_block", TRUE},
    {&k_common_field, "common_field", FALSE},
    {&k_common_shape, "common_shape", TRUE},
    {&k_history, "history", TRUE},
    {&k_version_history, "version_history", TRUE},
    {&k_source_file_name, "source_file_name", TRUE},
    {&k_int_type, "!int_type!", TRUE},
    {&k_float_type, "!float_type!", TRUE},
    {&k_void_type, "!void_type!", TRUE},
    {&k_ptr_type, "!ptr_type!", TRUE},
    {&k_array_type, "!array_type!", TRUE},
    {&k_func_type, "!func_type!", TRUE},
    {&k_group_type, "!group_type!", TRUE},
    {&k_struct_type, "!struct_type!", TRUE},
    {&k_union_type, "!union_type!", TRUE},
    {&k_enum_type, "!enum_type!", TRUE},
    {&k_null_type, "!null_type!", TRUE},
    {&k_const_type, "!const_type!", TRUE},
    {&k_volatile_type, "!volatile_type!", TRUE},
    {&k_call_by_ref_type, "!call_by_ref_type!", TRUE},
    {&k_is_big_endian, "!k_is_big_endian!", TRUE},
    {&k_char_is_signed, "!k_char_is_signed!", TRUE},
    {&k_addressable_size, "!k_addressable_size!", TRUE},
    {&k_C_type_size, "!k_C_type_size!", TRUE},
    {&k_C_type_align, "!k_C_type_align!", TRUE},
    {&k_array_align, "!k_array_align!", TRUE},
    {&k_struct_align, "!k_struct_align!", TRUE},
    {&k_ptr_diff_type, "!k_ptr_diff_type!", TRUE},
    {&k_base_symtab, "!base_symtab!", TRUE},
    {&k_block_symtab, "!block_symtab!", TRUE},
    {&k_proc_symtab, "!proc_symtab!", TRUE},
    {&k_var_counter, "!var_counter!", TRUE},
    {&k_label_counter, "!label_counter!", TRUE},
    {&k_next_inum, "!next_inum!", TRUE},
    {&k_next_sym_id, "!next_sym_id!", TRUE},
    {&k_next_type_id, "!next_type_id!", TRUE},
    {&k_param, "!param!", TRUE},
    {&k_symbols, "!symbols!", TRUE},
    {&k_types, "!types!", TRUE},
    {&k_var_defs, "!var_defs!", TRUE},
    {&k_sym_annotes, "!sym_annotes!", TRUE},
    {&k_type_annotes, "!type_annotes!", TRUE},
    {&k_var_def_annotes, "!var_def_annotes!", TRUE},
    {&k_labelsym, "!labelsym!", TRUE},
    {&k_procsym, "!procsym!", TRUE},
    {&k_varsym, "!varsym!", TRUE},
    {&k_var_def, "!var_def!", TRUE},
    {&k_block, "!block!", TRUE},
    {&k_for, "!for!", TRUE},
    {&k_loop, "!loop!", TRUE},
    {&k_if, "!if!", TRUE},
    {&k_list_end, "!list_end!", TRUE},
    {&k_file_symtab_ptr, "!file_symtab_ptr!", TRUE},
    {&k_proc_in_file, "!proc_in_file!", TRUE},
    {&k_file_num, "!file_num!", TRUE},
    {&k_clone, "!clone!", TRUE},
};

// Walks the table and the registration list in step, one definition per row, so two names
// registered in swapped order fail even though both can be looked up.
TEST_F(AmanTest, PredefinedNamesAreRegisteredFlatInTableOrder)
{
    // Catches a row added or dropped here without a matching change to the 65 that the rebuild
    // test below expects.
    ASSERT_EQ(sizeof(predefined) / sizeof(predefined[0]), 65u);
    // At least 65, not exactly: names appended by another test in the same process come after the
    // predefined ones and do no harm here.
    ASSERT_GE(registration_list->count(), 65);
    annote_def_list_iter iter(registration_list);
    for (const expected_name &e : predefined) {
        SCOPED_TRACE(e.text);
        // Ends the test before step() is called on a list that has run out.
        ASSERT_FALSE(iter.is_empty());
        annote_def *def = iter.step();
        // The global is the interned text, and the registered name is it.
        EXPECT_EQ(*e.global, lexicon->enter(e.text)->sp);
        // Both sides are char pointers, so this compares addresses: an equal string stored
        // elsewhere would fail.
        EXPECT_EQ(def->name(), *e.global);
        EXPECT_EQ(def->output(), e.output);
        EXPECT_FALSE(def->is_structured());
        // Found by its characters, from a buffer that is not the interned
        // copy.
        std::string copy(e.text);
        // The copy has the same characters at another address, so a lookup that compared only
        // pointers would miss it.
        EXPECT_EQ(lookup_annote(copy.c_str()), def);
    }
}

TEST_F(AmanTest, LookupOfUnknownOrNullNameIsNull)
{
    EXPECT_EQ(lookup_annote(nullptr), nullptr);
    EXPECT_EQ(lookup_annote("never registered anywhere"), nullptr);
    // A prefix and an extension of registered names are different keys.
    EXPECT_EQ(lookup_annote("lin"), nullptr);
    // A comparison that stopped at the end of the shorter string would wrongly match "lin" or
    // "line!" to "line".
    EXPECT_EQ(lookup_annote("line!"), nullptr);
}

TEST_F(AmanTest, NewRegistrationIsAppendedAndFound)
{
    // Taken at run time because the count depends on which tests ran earlier in this process.
    int before = registration_list->count();
    annote_def *def = new annote_def("aman_test_appended", FALSE);
    // The constructor interns the name, so this holds before the definition is registered.
    EXPECT_EQ(def->name(), lexicon->enter("aman_test_appended")->sp);
    // The registry keeps this very pointer, as the tail check below shows, so the definition must
    // not be deleted here while it is registered.
    register_annote(def);
    EXPECT_EQ(registration_list->count(), before + 1);
    EXPECT_EQ(registration_list->tail()->contents, def);
    EXPECT_EQ(lookup_annote("aman_test_appended"), def);
    // Changing the flag after registration shows up through the lookup, since both reach the same
    // object.
    def->set_output(TRUE);
    EXPECT_TRUE(lookup_annote("aman_test_appended")->output());
}

TEST_F(AmanTest, OutputStructuredDefinitionNeedsConversionToImmeds)
{
    // The constructor itself stops the program, so nothing gets registered. The parentheses and
    // bars are escaped because the expected message is a regular expression.
    EXPECT_DEATH(struct_annote_def("aman_test_bad", TRUE, nullptr, nullptr,
                                   nullptr, nullptr),
                 "False expression: \\(t != NULL\\) \\|\\| \\(!b\\)");
}

TEST_F(AmanTest, RegisteringANameTwiceIsFatal)
{
    // SetUp has already registered "line", so a single further attempt is enough.
    EXPECT_EXIT(register_annote(new annote_def("line", TRUE)),
                ::testing::ExitedWithCode(1),
                "Attempt to register annote name 'line' twice");
    // Both registrations happen in the child, so the name never reaches the parent's registry. The
    // two definitions differ in their output flag, which shows that the name alone decides the
    // refusal.
    EXPECT_EXIT(
        {
            register_annote(new annote_def("aman_test_twice", TRUE));
            register_annote(new annote_def("aman_test_twice", FALSE));
        },
        ::testing::ExitedWithCode(1),
        "Attempt to register annote name 'aman_test_twice' twice");
}

// Looked up by the interned text (the way annotations ask) just before the
// free, a name must not answer with the freed definition afterwards.
TEST_F(AmanTest, RegistryCanBeRebuiltAfterFree)
{
    // In a child process: the registry is process-wide.
    EXPECT_EXIT(
        {
            char *line = k_line;
            if (lookup_annote(line) == nullptr)
                exit(5);
            free_aman();
            if (registered_annotes != nullptr || registration_list != nullptr)
                exit(2);
            init_aman();
            if (lookup_annote("line") != nullptr || lookup_annote(line) != nullptr)
                exit(3);
            init_vorl_annotes();
            exit(registration_list->count() == 65 &&
                         lookup_annote("line") != nullptr &&
                         lookup_annote(line) == lookup_annote("line")
                     ? 0
                     : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
