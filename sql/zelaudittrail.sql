-- Audit trail: a row trigger on each audited table records every insert,
-- update and delete in audit.logged_actions, except while the session
-- variable myvars.skipaudit reads TRUE (bulk operations).
-- Every statement can run again on a database where it already ran.

CREATE SCHEMA IF NOT EXISTS audit;

CREATE TABLE IF NOT EXISTS audit.tableslist (
    auditedtable text NOT NULL PRIMARY KEY
);
ALTER TABLE audit.tableslist ADD COLUMN IF NOT EXISTS since timestamp DEFAULT now();

CREATE TABLE IF NOT EXISTS audit.logged_actions (
    event_id bigserial PRIMARY KEY
);
ALTER TABLE audit.logged_actions
    ADD COLUMN IF NOT EXISTS table_name text NOT NULL,
    ADD COLUMN IF NOT EXISTS action char(1) NOT NULL,
    ADD COLUMN IF NOT EXISTS action_tstamp timestamp NOT NULL DEFAULT now(),
    ADD COLUMN IF NOT EXISTS session_user_name text DEFAULT SESSION_USER,
    ADD COLUMN IF NOT EXISTS current_user_name text DEFAULT CURRENT_USER,
    ADD COLUMN IF NOT EXISTS transaction_id bigint DEFAULT txid_current(),
    ADD COLUMN IF NOT EXISTS application_name text DEFAULT current_setting('application_name', true),
    ADD COLUMN IF NOT EXISTS row_key text,
    ADD COLUMN IF NOT EXISTS row_data jsonb,
    ADD COLUMN IF NOT EXISTS changed_fields jsonb;
CREATE INDEX IF NOT EXISTS logged_actions_table_idx ON audit.logged_actions (table_name, action_tstamp);

CREATE OR REPLACE FUNCTION audit.if_modified_func() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public AS $$
DECLARE
    oldrow jsonb;
    newrow jsonb;
    changed jsonb;
BEGIN
    IF upper(COALESCE(current_setting('myvars.skipaudit', true), '')) = 'TRUE' THEN
        RETURN NULL;
    END IF;
    IF TG_OP = 'UPDATE' THEN
        oldrow := to_jsonb(OLD);
        newrow := to_jsonb(NEW);
        SELECT jsonb_object_agg(n.key, n.value) INTO changed
        FROM jsonb_each(newrow) n WHERE n.value IS DISTINCT FROM oldrow -> n.key;
        IF changed IS NULL THEN
            RETURN NULL;
        END IF;
        INSERT INTO audit.logged_actions (table_name, action, row_key, row_data, changed_fields)
        VALUES (TG_TABLE_NAME, 'U', oldrow ->> TG_ARGV[0], oldrow, changed);
    ELSIF TG_OP = 'DELETE' THEN
        oldrow := to_jsonb(OLD);
        INSERT INTO audit.logged_actions (table_name, action, row_key, row_data)
        VALUES (TG_TABLE_NAME, 'D', oldrow ->> TG_ARGV[0], oldrow);
    ELSIF TG_OP = 'INSERT' THEN
        newrow := to_jsonb(NEW);
        INSERT INTO audit.logged_actions (table_name, action, row_key, row_data)
        VALUES (TG_TABLE_NAME, 'I', newrow ->> TG_ARGV[0], newrow);
    END IF;
    RETURN NULL;
END $$;

-- Puts a table of schema public under the audit trail (again, when it
-- already was) and lists it.
CREATE OR REPLACE FUNCTION audit.audit_table(target text) RETURNS void
    LANGUAGE plpgsql AS $$
DECLARE
    rel regclass := to_regclass(format('public.%I', target));
    keycol text;
BEGIN
    IF rel IS NULL THEN
        RAISE EXCEPTION 'audit_table: no table % in schema public', target;
    END IF;
    SELECT a.attname INTO keycol FROM pg_index i
    JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0]
    WHERE i.indrelid = rel AND i.indisprimary LIMIT 1;
    EXECUTE format('DROP TRIGGER IF EXISTS audit_trigger_row ON %s', rel);
    EXECUTE format('CREATE TRIGGER audit_trigger_row AFTER INSERT OR UPDATE OR DELETE ON %s '
                   'FOR EACH ROW EXECUTE FUNCTION audit.if_modified_func(%L)', rel, COALESCE(keycol, ''));
    INSERT INTO audit.tableslist (auditedtable) VALUES (target) ON CONFLICT (auditedtable) DO NOTHING;
END $$;

-- Keeps the audit trail consistent with its list: tables that no longer
-- exist leave the list, listed tables that lost their trigger get it back.
CREATE OR REPLACE FUNCTION public.addaudittrailsupport() RETURNS void
    LANGUAGE plpgsql AS $$
DECLARE
    t text;
BEGIN
    DELETE FROM audit.tableslist l WHERE to_regclass(format('public.%I', l.auditedtable)) IS NULL;
    FOR t IN SELECT l.auditedtable FROM audit.tableslist l ORDER BY 1 LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'audit_trigger_row'
                       AND tgrelid = format('public.%I', t)::regclass) THEN
            PERFORM audit.audit_table(t);
        END IF;
    END LOOP;
END $$;
