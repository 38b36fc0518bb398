#pragma once
// What a failure's number says about the state it left: the numbers of MariaDB's connector
// (2000 to 2999, such as a lost connection) and the few of the server's that end more than the
// statement that failed. The connection's retry of a refused batch and the push's reading of a
// lost COMMIT both decide by these, so they can never disagree about a number.

constexpr unsigned kErServerShutdown = 1053;
constexpr unsigned kErUnknownThread = 1094;   // KILL of a session that has ended
constexpr unsigned kErLockWaitTimeout = 1205; // also what NOWAIT reports
constexpr unsigned kErDeadlock = 1213;
constexpr unsigned kErInterrupted = 1317;
constexpr unsigned kErConnectionKilled = 1927;

// The connector's own failures: the server may never have seen the statement, or its answer
// was lost.
constexpr bool connector_error(unsigned number) {
    return number >= 2000 && number < 3000;
}

// The session ended under the statement, by the connector, a shutdown or a KILL: a COMMIT
// under way may or may not have been carried out.
constexpr bool session_lost_error(unsigned number) {
    return connector_error(number) || number == kErServerShutdown || number == kErConnectionKilled;
}

// The server undid only the failed statement and the transaction goes on, so that trying its
// rows again one by one is safe: not the connector's failures, not a deadlock or a lock wait
// that may have rolled back everything, not an interruption or a killed connection.
constexpr bool statement_only_error(unsigned number) {
    return number != 0 && !connector_error(number) && number != kErLockWaitTimeout &&
           number != kErDeadlock && number != kErInterrupted && number != kErConnectionKilled;
}
