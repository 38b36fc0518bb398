// The properties of a TMX map: the kinds and values of an object's properties, the map's name
// and its cells "outside CCC,RRR", each refusal with its message.

#include "tmx_fixtures.h"
#include "tmx_import_fixtures.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

using namespace zmap_test;

// Breaks one property of an exported map at a time and expects the reader to refuse the file with
// a message that names the property and what is wrong with it. The properties of the object on
// cell (3, 3) come first, then the name of the map and its "outside CCC,RRR" entries. The prefix
// kOf33 opens the messages about that object, while the map's own properties have none.
TEST(TmxProperties, RefusesWhatItCannotReadFaithfully) {
    const std::vector<RefusalCase> cases = {
        {"id of type string",
         [](pugi::xml_node root) {
             // A property without a type is a string in TMX, so removing the attribute changes the
             // type and leaves the value a good number.
             property(object_at(root, 3, 3), "id").remove_attribute("type");
         },
         kOf33 + "property \"id\" is of type \"string\", not int"},
        {"description of type int",
         [](pugi::xml_node root) {
             // The value stays a valid text; the type alone is refused.
             property(object_at(root, 3, 3), "description").append_attribute("type") = "int";
         },
         kOf33 + "property \"description\" is of type \"int\", not string"},
        {"passable 256", with_property_on_3_3("passable", "256"),
         kOf33 + "property \"passable\" is \"256\", not a whole number in 0..255"},
        {"passable -1", with_property_on_3_3("passable", "-1"),
         kOf33 + "property \"passable\" is \"-1\", not a whole number in 0..255"},
        {"id beyond 32 bits", with_property_on_3_3("id", "2147483648"),
         kOf33 + "property \"id\" is \"2147483648\", not a whole number in "
                 "-2147483648..2147483647"},
        {"tile as a fraction",
         [](pugi::xml_node root) {
             // The exporter writes no "tile" for a cell whose tile the layer shows, so the
             // property is added here. It gets the type int, so that the fraction is refused and
             // not the type.
             add_property(object_at(root, 3, 3), "tile", "4.5").append_attribute("type") = "int";
         },
         kOf33 + "property \"tile\" is \"4.5\", not a whole number in -2147483648..2147483647"},
        {"reserved 29 digits", with_property_on_3_3("reserved", "00000000000000000000000000000"),
         kOf33 + "property \"reserved\" is \"00000000000000000000000000000\", not 30 hex "
                 "digits"},
        {"reserved not hex", with_property_on_3_3("reserved", "00000000000000000000000000000g"),
         kOf33 + "property \"reserved\" is \"00000000000000000000000000000g\", not 30 hex "
                 "digits"},
        {"description 33 bytes",
         with_property_on_3_3("description", "Лес Лес Лес Лес Лес Лес Лес Лес 3"),
         kOf33 + "property \"description\" is 33 bytes long in Windows-1251, more than 32"},
        {"description not in Windows-1251", with_property_on_3_3("description", "caf\xc3\xa9"),
         kOf33 + "property \"description\" holds U+00E9, a character that Windows-1251 lacks"},
        {"value beyond any cell's",
         [](pugi::xml_node root) {
             // This length has its own message, unlike the 33 bytes above: it speaks of bytes
             // alone and not of bytes in Windows-1251.
             set_property(object_at(root, 3, 3), "description", std::string(5000, 'a').c_str());
         },
         kOf33 + "property \"description\" is 5000 bytes long, more than a .map can hold"},
        {"name 33 bytes",
         [](pugi::xml_node root) { set_property(root, "name", std::string(33, 'n').c_str()); },
         "the map's property \"name\" is 33 bytes long in Windows-1251, more than 32"},
        {"outside cell beyond the grid",
         [](pugi::xml_node root) {
             // The form is right, with three digits each, and row 10 exists; column 101 is one
             // beyond the grid.
             add_property(root, "outside 101,010", "1 2 3 000000000000000000000000000000 x");
         },
         "property \"outside 101,010\" names no cell of the 100 x 100 grid"},
        {"outside cell without three digits",
         [](pugi::xml_node root) {
             // Column 50 and row 50 are inside the grid, so only the missing leading zeros are at
             // fault.
             add_property(root, "outside 50,50", "1 2 3 000000000000000000000000000000 x");
         },
         "property \"outside 50,50\" is not of the form \"outside CCC,RRR\", three digits each, "
         "as \"outside 050,050\""},
        {"outside cell without its fields",
         [](pugi::xml_node root) { add_property(root, "outside 011,001", "1 2"); },
         "property \"outside 011,001\" is not \"ID TILE PASSABLE RESERVED DESCRIPTION\""},
    };
    // Each edit is made on the startup map, whose cell (3, 3) has the object 23: two rows of ten
    // before it, then the third.
    expect_refusals(exported(startup_map()), cases);
}
