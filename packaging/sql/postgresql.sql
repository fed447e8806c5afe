-- Veskor's central service records, for PostgreSQL (the engine the project tests).
-- A DBA applies it once as the database's owner, giving the laptops' password
-- (or none, for a role that logs in otherwise, e.g. by GSSAPI/SSPI):
--   psql -d veskor -v writer_password="'…'" -f postgresql.sql
-- Each laptop sends every session once (its id is a UUID made on the laptop), so a
-- record sent again is refused by the primary key and counted as sent.
-- Another engine reached through ODBC needs only a file like this one: the programs
-- use plain parameterised INSERT and SELECT on these columns.

CREATE TABLE IF NOT EXISTS veskor_sessions (
    id          uuid PRIMARY KEY,
    started     timestamptz NOT NULL,
    program     text NOT NULL,
    computer    text NOT NULL,
    os_user     text NOT NULL,
    technician  text NOT NULL,
    port        text NOT NULL,
    serial      text NOT NULL,
    module      text NOT NULL,
    operation   text NOT NULL,
    file        text NOT NULL,
    fingerprint text NOT NULL,
    result      text NOT NULL,
    detail      text NOT NULL,
    seconds     numeric(10, 1) NOT NULL,
    protocol    bytea
);

CREATE INDEX IF NOT EXISTS veskor_sessions_serial ON veskor_sessions (serial);
CREATE INDEX IF NOT EXISTS veskor_sessions_started ON veskor_sessions (started);

-- The laptops' role: it may add sessions and read them, and nothing else
-- (no UPDATE, no DELETE, no DDL), so a laptop cannot rewrite history.
DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'veskor_writer') THEN
        CREATE ROLE veskor_writer LOGIN;
    END IF;
END
$$;
\if :{?writer_password}
ALTER ROLE veskor_writer PASSWORD :writer_password;
\endif
REVOKE ALL ON veskor_sessions FROM veskor_writer;
GRANT SELECT, INSERT ON veskor_sessions TO veskor_writer;
-- A laptop whose network went silent mid-batch leaves its transaction open, holding
-- the keys of the records it was sending; the server ends it, and a send waiting on
-- those keys gives up (and says so) instead of waiting until TCP notices.
ALTER ROLE veskor_writer SET idle_in_transaction_session_timeout = '60s';
ALTER ROLE veskor_writer SET lock_timeout = '30s';
