#pragma once
// The handlers of the commands that work on maps without pictures or the database's
// connector (new, template, number, sql, info, diff, and the glue of tmx import and db), with
// their helps, for the command table.

#include "zmap/cli_args.h"
#include "zmap/command_table.h"

extern const char kNewHelp[];
extern const char kTemplateHelp[];
extern const char kNumberHelp[];
extern const char kSqlHelp[];
extern const char kInfoHelp[];

int run_new(const Context& context, const ParsedArgs& args);
int run_template(const Context& context, const ParsedArgs& args);
int run_number(const Context& context, const ParsedArgs& args);
int run_sql(const Context& context, const ParsedArgs& args);
int run_info(const Context& context, const ParsedArgs& args);
int run_db_command(const Context& context, const ParsedArgs& args);
int run_diff_command(const Context& context, const ParsedArgs& args);
int run_tmx_import_command(const Context& context, const ParsedArgs& args);
