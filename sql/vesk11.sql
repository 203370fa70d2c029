-- Tables of a Vesk database: the one source of truth for the schema.
--
-- This file serves two ways and is written for both:
--  * the empty database: it is shipped as "vesk11.sql" inside "veskempty.zip"
--    and restored as a plain SQL dump into an empty database;
--  * the upgrade: the build wraps this same text into upgradedb.sql, whose
--    function upgradedb() executes it in one statement, so an older database
--    gets every missing table, column, key and constraint in one transaction
--    (an upgrade that fails leaves the database as it was).
-- Hence every statement can run again on a database where it already ran,
-- and brings an older one up to date: each table is created with its key
-- only when missing, then its columns are added when missing (and given
-- their default and NOT NULL when they exist), then keys and constraints,
-- all through the helpers below, which add only what is missing. Column
-- types are never changed here; a change of type needs its own step in
-- upgradedb().
--
-- The dump holds no configuration row: a database without it is upgraded at
-- its first start, which loads the server functions, the audit trail and the
-- views (they live in the other scripts) and inserts the row.
--
-- Keys are integers named id + subject, fed by a sequence OWNED BY the key
-- column, so that pg_get_serial_sequence finds it (rows are copied inside the
-- server with nextval(pg_get_serial_sequence(...))).
-- Never use the dollar quote tag named vesk_schema in this file.

-- Helpers living only for the session that runs this file.

-- The table with its key column fed by the named sequence (default: the
-- serial name table_column_seq). Creates what is missing, gives the
-- sequence to the column, and moves it past the highest key when the
-- sequence is new on a table that already holds rows.
CREATE OR REPLACE FUNCTION pg_temp.vesk_table(tbl text, keycol text, seqname text DEFAULT NULL)
RETURNS void LANGUAGE plpgsql AS $f$
DECLARE
    seq text := COALESCE(seqname, tbl || '_' || keycol || '_seq');
    newseq boolean := to_regclass(format('public.%I', seq)) IS NULL;
    oldseq text;
    top bigint;
BEGIN
    -- a key fed by a sequence of another name keeps its sequence, renamed
    IF newseq AND EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = to_regclass(format('public.%I', tbl))
                          AND attname = keycol AND NOT attisdropped) THEN
        oldseq := pg_get_serial_sequence(format('public.%I', tbl), keycol);
        IF oldseq IS NOT NULL THEN
            EXECUTE format('ALTER SEQUENCE %s RENAME TO %I', oldseq, seq);
            newseq := false;
        END IF;
    END IF;
    EXECUTE format('CREATE SEQUENCE IF NOT EXISTS public.%I', seq);
    EXECUTE format('CREATE TABLE IF NOT EXISTS public.%I (%I integer NOT NULL DEFAULT nextval(%L::regclass) PRIMARY KEY)',
                   tbl, keycol, 'public.' || quote_ident(seq));
    IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = format('public.%I', tbl)::regclass
                   AND attname = keycol AND NOT attisdropped) THEN
        -- rows already there are numbered from the sequence
        EXECUTE format('ALTER TABLE public.%I ADD COLUMN %I integer NOT NULL DEFAULT nextval(%L::regclass)',
                       tbl, keycol, 'public.' || quote_ident(seq));
    END IF;
    EXECUTE format('ALTER TABLE public.%I ALTER COLUMN %I SET DEFAULT nextval(%L::regclass)',
                   tbl, keycol, 'public.' || quote_ident(seq));
    EXECUTE format('ALTER SEQUENCE public.%I OWNED BY public.%I.%I', seq, tbl, keycol);
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conrelid = format('public.%I', tbl)::regclass AND contype = 'p') THEN
        EXECUTE format('ALTER TABLE public.%I ADD PRIMARY KEY (%I)', tbl, keycol);
    END IF;
    IF newseq THEN
        EXECUTE format('SELECT max(%I) FROM public.%I', keycol, tbl) INTO top;
        IF top IS NOT NULL THEN
            PERFORM setval(format('public.%I', seq)::regclass, top);
        END IF;
    END IF;
END $f$;

-- A table whose key comes from outside (reference files) or that has none.
CREATE OR REPLACE FUNCTION pg_temp.vesk_plain(tbl text, keycol text, keytype text DEFAULT 'integer')
RETURNS void LANGUAGE plpgsql AS $f$
BEGIN
    IF keycol IS NULL THEN
        EXECUTE format('CREATE TABLE IF NOT EXISTS public.%I ()', tbl);
    ELSE
        EXECUTE format('CREATE TABLE IF NOT EXISTS public.%I (%I %s NOT NULL PRIMARY KEY)', tbl, keycol, keytype);
    END IF;
END $f$;

-- The columns of a table, each written as in CREATE TABLE ("name type
-- [NOT NULL] [DEFAULT expression]"). A missing column is added; a column
-- that exists gets the default and the NOT NULL it should have (the NOT
-- NULL only when no row breaks it). Types are never changed here.
CREATE OR REPLACE FUNCTION pg_temp.vesk_columns(tbl text, defs text[])
RETURNS void LANGUAGE plpgsql AS $f$
DECLARE
    def text;
    col text;
    dflt text;
    required boolean;
    hasnull boolean;
    rel regclass := format('public.%I', tbl)::regclass;
BEGIN
    FOREACH def IN ARRAY defs LOOP
        col := split_part(def, ' ', 1);
        IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = rel AND attname = col AND NOT attisdropped) THEN
            -- a required column without default cannot be added to rows
            -- that have no value for it: it is added nullable, and said
            IF def ~* ' NOT NULL( |$)' AND def !~* ' DEFAULT ' THEN
                EXECUTE format('SELECT EXISTS (SELECT 1 FROM %s)', rel) INTO hasnull;
                IF hasnull THEN
                    def := regexp_replace(def, ' NOT NULL', '', 'i');
                    RAISE WARNING 'table %: column % added nullable, some rows have no value', tbl, col;
                END IF;
            END IF;
            EXECUTE format('ALTER TABLE %s ADD COLUMN %s', rel, def);
            CONTINUE;
        END IF;
        CONTINUE WHEN def ~* ' GENERATED ';
        dflt := substring(def FROM '(?i) DEFAULT (.*)$');
        required := def ~* ' NOT NULL( |$)';
        IF dflt IS NOT NULL THEN
            EXECUTE format('ALTER TABLE %s ALTER COLUMN %I SET DEFAULT %s', rel, col, dflt);
        END IF;
        IF required THEN
            EXECUTE format('SELECT EXISTS (SELECT 1 FROM %s WHERE %I IS NULL)', rel, col) INTO hasnull;
            IF hasnull THEN
                RAISE WARNING 'table %: column % left nullable, some rows have no value', tbl, col;
            ELSE
                EXECUTE format('ALTER TABLE %s ALTER COLUMN %I SET NOT NULL', rel, col);
            END IF;
        END IF;
    END LOOP;
END $f$;

-- A constraint added when the table has none of that name. A foreign key is
-- added without checking the existing rows first, then checked: rows an
-- older version left without parent do not stop the upgrade; they are
-- reported and the key still guards every new row.
CREATE OR REPLACE FUNCTION pg_temp.vesk_constraint(tbl text, cname text, def text)
RETURNS void LANGUAGE plpgsql AS $f$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_constraint WHERE conrelid = format('public.%I', tbl)::regclass AND conname = cname) THEN
        RETURN;
    END IF;
    IF def ILIKE 'FOREIGN KEY%' THEN
        EXECUTE format('ALTER TABLE public.%I ADD CONSTRAINT %I %s NOT VALID', tbl, cname, def);
        BEGIN
            EXECUTE format('ALTER TABLE public.%I VALIDATE CONSTRAINT %I', tbl, cname);
        EXCEPTION WHEN foreign_key_violation THEN
            RAISE WARNING 'table %: rows without parent left as they are (%)', tbl, cname;
        END;
    ELSE
        BEGIN
            EXECUTE format('ALTER TABLE public.%I ADD CONSTRAINT %I %s', tbl, cname, def);
        EXCEPTION WHEN unique_violation THEN
            RAISE WARNING 'table %: duplicate rows prevent constraint % (%)', tbl, cname, def;
        END;
    END IF;
END $f$;

-- ---------------------------------------------------------------------------
-- Settings, translations, configuration

SELECT pg_temp.vesk_plain('settings', 'token', 'text');
CREATE SEQUENCE IF NOT EXISTS settings_idsetting_seq;
SELECT pg_temp.vesk_columns('settings', ARRAY[
    'value text',
    'idsetting integer NOT NULL DEFAULT nextval(''settings_idsetting_seq''::regclass)'
]);
ALTER SEQUENCE settings_idsetting_seq OWNED BY settings.idsetting;
SELECT pg_temp.vesk_constraint('settings', 'settings_idsetting_key', 'UNIQUE (idsetting)');

-- Older databases numbered translations in idtranslation.
DO $d$ BEGIN
    IF EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = 'public'
               AND table_name = 'translations' AND column_name = 'idtranslation')
       AND NOT EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = 'public'
               AND table_name = 'translations' AND column_name = 'idtrad') THEN
        ALTER TABLE translations RENAME COLUMN idtranslation TO idtrad;
        ALTER SEQUENCE IF EXISTS translations_idtranslation_seq RENAME TO translations_idtrad_seq;
    END IF;
END $d$;
SELECT pg_temp.vesk_table('translations', 'idtrad', 'translations_idtrad_seq');
SELECT pg_temp.vesk_columns('translations', ARRAY[
    'language varchar(2) NOT NULL',
    'context varchar(100) NOT NULL',
    'token varchar(200) NOT NULL',
    'translation text'
]);
SELECT pg_temp.vesk_constraint('translations', 'translations_language_context_token_key', 'UNIQUE (language, context, token)');

-- One row; the upgrade inserts it with lastversiondbupdate 'x'.
-- The single row carries a key so that it can be edited like any other row.
SELECT pg_temp.vesk_table('config', 'idconfig');
SELECT pg_temp.vesk_columns('config', ARRAY[
    'lastversiondbupdate varchar(15)',
    'drmmini double precision',
    'coeffdepdrm double precision',
    'erreurdepdrm double precision',
    'decagessa double precision',
    'deccsgi double precision',
    'deccsgni double precision',
    'decrds double precision',
    'decasscsgi double precision',
    'decasscsgni double precision',
    'decassrds double precision',
    'monnaie varchar(3) DEFAULT ''EUR''',
    'multidevise boolean DEFAULT false',
    'prefixbackup varchar(20)',
    'tauxtva double precision',
    'tauxtvareversee double precision',
    'checkautoupdate boolean DEFAULT true',
    'decformpro double precision',
    'alreadymigratedtov9 boolean DEFAULT false',
    'cotisationagessa double precision',
    'lettragealpha boolean DEFAULT false',
    'path_backup varchar(200)',
    'pondererpctrecuparbaseredevance boolean DEFAULT false',
    'hideagessadiffuseur boolean DEFAULT false',
    'messagebelowthreshold text',
    'messagebelowthreshold_en text',
    'messagepaidcompany text',
    'messagepaidcompany_en text',
    'messagenothingtopay text',
    'messagenothingtopay_en text',
    'messagepaidnotcompany text',
    'messagepaidnotcompany_en text',
    'messagedebitbalance text',
    'messagedebitbalance_en text',
    'path_documenttemplates varchar(300)',
    'path_documents varchar(300)',
    'stmt_threshold_topearner double precision',
    'decvieillesse double precision',
    'decplafondvieillesse double precision',
    'modele_provenance varchar(300)',
    'hidebullshitagessadiffuseur boolean DEFAULT false',
    'vedoz_tauxtva double precision',
    'stmt_hidesummarytotals boolean DEFAULT false',
    'decmasterpreluniquesolidarite double precision'
]);

-- ---------------------------------------------------------------------------
-- Reference tables (most loaded from the reference files)

SELECT pg_temp.vesk_table('territoires', 'idterritoire');
SELECT pg_temp.vesk_columns('territoires', ARRAY[
    'tisn integer',
    'nom varchar(100)',
    'nom_fr varchar(100)',
    'nom_en varchar(100)',
    'smallcode varchar(4)',
    'longcode varchar(4)',
    'isobsolete boolean NOT NULL DEFAULT false',
    'members text'
]);
CREATE INDEX IF NOT EXISTS territoires_tisn_idx ON territoires (tisn);

SELECT pg_temp.vesk_table('countrygroups', 'idcountrygroup');
SELECT pg_temp.vesk_columns('countrygroups', ARRAY['name varchar(150)']);

SELECT pg_temp.vesk_table('tisningroups', 'idtisningroups');
SELECT pg_temp.vesk_columns('tisningroups', ARRAY[
    'idcountrygroup integer',
    'tisn integer',
    'include boolean DEFAULT true'
]);

SELECT pg_temp.vesk_plain('sprd', 'idsprd');
SELECT pg_temp.vesk_columns('sprd', ARRAY[
    'name varchar(30)',
    'country varchar(100)',
    'tisn integer',
    'doesperf boolean DEFAULT false',
    'doesmech boolean DEFAULT false',
    'perflocalclaim double precision',
    'mechlocalclaim double precision',
    'perfforeignclaim double precision',
    'mechforeignclaim double precision',
    'wantsagreement boolean DEFAULT false'
]);

SELECT pg_temp.vesk_plain('languages', 'idlanguage');
SELECT pg_temp.vesk_columns('languages', ARRAY[
    'code639_1 varchar(2)',
    'code639_2t varchar(3)',
    'code639_2b varchar(3)',
    'name_en varchar(100)',
    'codeboem varchar(10)'
]);

SELECT pg_temp.vesk_plain('roles', 'role', 'varchar(3)');
SELECT pg_temp.vesk_columns('roles', ARRAY[
    'libelle varchar(100)',
    'libelle_en varchar(100)',
    'type varchar(1)'
]);

SELECT pg_temp.vesk_plain('typesofrights', 'idtypeofright');
SELECT pg_temp.vesk_columns('typesofrights', ARRAY[
    'code varchar(20)',
    'name varchar(100)'
]);

SELECT pg_temp.vesk_plain('familiesofrights', 'idfamilyofrights');
CREATE SEQUENCE IF NOT EXISTS familiesofrights_idfamilyofrights_seq OWNED BY familiesofrights.idfamilyofrights;
ALTER TABLE familiesofrights
    ALTER COLUMN idfamilyofrights SET DEFAULT nextval('familiesofrights_idfamilyofrights_seq'::regclass);
SELECT pg_temp.vesk_columns('familiesofrights', ARRAY[
    'name varchar(100)',
    'name_en varchar(100)'
]);

SELECT pg_temp.vesk_plain('typescontrats', 'idtypecontrat');
SELECT pg_temp.vesk_columns('typescontrats', ARRAY[
    'name varchar(100)',
    'name_en varchar(100)'
]);

SELECT pg_temp.vesk_plain('typesgroupes', 'idtypegroupe');
SELECT pg_temp.vesk_columns('typesgroupes', ARRAY['nom varchar(30)']);

SELECT pg_temp.vesk_plain('rubriques', 'code');
SELECT pg_temp.vesk_columns('rubriques', ARRAY[
    'scode varchar(4)',
    'smallscode varchar(3)',
    'nom varchar(50)',
    'descr varchar(50)',
    'isfr boolean',
    'tags varchar(200)'
]);

SELECT pg_temp.vesk_table('groupesrubriques', 'idgrouperub', 'groupesrubriques_id_seq');
SELECT pg_temp.vesk_columns('groupesrubriques', ARRAY[
    'nom varchar(80)',
    -- the lookups read the key under the name id
    'id integer GENERATED ALWAYS AS (idgrouperub) STORED'
]);

SELECT pg_temp.vesk_plain('rubsdugroupe', NULL);
SELECT pg_temp.vesk_columns('rubsdugroupe', ARRAY[
    'idgrouperub integer NOT NULL',
    'coderub integer NOT NULL'
]);
SELECT pg_temp.vesk_constraint('rubsdugroupe', 'rubsdugroupe_pkey', 'PRIMARY KEY (idgrouperub, coderub)');

SELECT pg_temp.vesk_plain('codesmarques', NULL);
SELECT pg_temp.vesk_columns('codesmarques', ARRAY[
    'codeprod varchar(10)',
    'codemarque varchar(10)',
    'nomprod varchar(100)',
    'nommarque varchar(100)'
]);

SELECT pg_temp.vesk_plain('codesproducteurs', NULL);
SELECT pg_temp.vesk_columns('codesproducteurs', ARRAY[
    'code varchar(10)',
    'nom varchar(100)'
]);

SELECT pg_temp.vesk_plain('parites', NULL);
SELECT pg_temp.vesk_columns('parites', ARRAY[
    'code varchar(4)',
    'codedest varchar(3)',
    'taux numeric(18,4)',
    'pays varchar(30)',
    'monnaie varchar(30)'
]);

SELECT pg_temp.vesk_table('styles', 'idstyle');
SELECT pg_temp.vesk_columns('styles', ARRAY[
    'libelle varchar(50) NOT NULL DEFAULT ''''',
    'textcolor integer',
    'backgroundcolor integer',
    'isitalic boolean DEFAULT false',
    'isbold boolean DEFAULT false'
]);

SELECT pg_temp.vesk_table('periodes', 'idperiode', 'periodes_id_periode_seq');
SELECT pg_temp.vesk_columns('periodes', ARRAY[
    'datemin date',
    'datemax date',
    'subtitle_lo varchar(60)',
    'subtitle_lo_short varchar(10)',
    'subtitle_en varchar(60)',
    'subtitle_en_short varchar(10)',
    'messagedecompte text',
    'messagedecompte_en text'
]);

SELECT pg_temp.vesk_plain('lists', 'listname', 'varchar(40)');

SELECT pg_temp.vesk_table('listitems', 'idlistitem');
SELECT pg_temp.vesk_columns('listitems', ARRAY[
    'listname varchar(40)',
    'key varchar(50)',
    'value varchar(200)'
]);

SELECT pg_temp.vesk_table('documenttemplates', 'iddocumenttemplate');
SELECT pg_temp.vesk_columns('documenttemplates', ARRAY[
    'name varchar(200) NOT NULL DEFAULT ''''',
    'path varchar(400) NOT NULL DEFAULT ''''',
    'prefix varchar(30)',
    'fileformat varchar(5) NOT NULL DEFAULT ''DOCX''',
    'objecttype varchar(1) NOT NULL DEFAULT ''W''',
    'assemble boolean DEFAULT false'
]);

SELECT pg_temp.vesk_table('extad', 'id');
SELECT pg_temp.vesk_columns('extad', ARRAY['nom varchar(100)']);

-- ---------------------------------------------------------------------------
-- Companies, clients, payers

SELECT pg_temp.vesk_table('societes', 'idsociete', 'societes_id_seq');
SELECT pg_temp.vesk_columns('societes', ARRAY[
    'nom varchar(60)',
    'initiales varchar(10)',
    'ville varchar(40)',
    'codecae varchar(15)',
    'cwr_3lettercode varchar(3)',
    'cwr_senderid varchar(100)',
    'scpp_partyid integer',
    'scpp_partyname varchar(50)',
    'scpp_islicensed boolean DEFAULT false',
    'registrationemail text',
    'isrcprefix varchar(5)',
    'fichierlogohaut varchar(150)',
    'fichierlogobas varchar(150)',
    'imgtop bytea',
    'header text',
    'imgbottom bytea',
    'footer text',
    'seuillocal double precision',
    'seuiletranger double precision',
    'legaldescription text',
    'numtvaintracomm varchar(40)',
    'ismusiclibrary boolean DEFAULT false',
    'caninvoice boolean DEFAULT false',
    'format_numerodevis varchar(30)',
    'format_numerofacture varchar(30)',
    'path_documents_invoices varchar(300)',
    'path_documents_quotes varchar(300)'
]);

SELECT pg_temp.vesk_table('clients', 'idclient');
SELECT pg_temp.vesk_columns('clients', ARRAY[
    'name varchar(200) NOT NULL DEFAULT ''''',
    'idsociete integer',
    'is_us boolean DEFAULT false'
]);

SELECT pg_temp.vesk_table('thirdparty', 'idthirdparty', 'providers_id_seq');
SELECT pg_temp.vesk_columns('thirdparty', ARRAY[
    'nom varchar(50) NOT NULL DEFAULT ''''',
    'categories varchar(100)',
    'idterritoire integer',
    'pcttokeep double precision DEFAULT 100.0',
    'devise varchar(3)',
    'variante varchar(100)',
    'canreceivecatalogues boolean DEFAULT false',
    'idcountrygroup integer',
    'catexpignoreterritories boolean DEFAULT false',
    'catexpcollectacmechshares boolean DEFAULT false',
    'catexpidadsousedlist text',
    'viewsubpublishers boolean DEFAULT false',
    'catexpreplacelastadmwithidad integer',
    'catexpcwr boolean DEFAULT false',
    'catexpcwr_receiver varchar(5)',
    'catexpcwr_version varchar(3) DEFAULT ''2.1''',
    'catexprex1 boolean DEFAULT false',
    'catexpcs boolean DEFAULT false',
    'catexpcs_version integer DEFAULT 2',
    'catexpboem boolean DEFAULT false',
    'catexpchrono boolean DEFAULT false',
    'catexptsul boolean DEFAULT false',
    'catexpscpp boolean DEFAULT false',
    'catexpmlc boolean DEFAULT false',
    'catexpirs boolean DEFAULT false',
    'catexpirs_agency varchar(3)'
]);

SELECT pg_temp.vesk_table('thirdpartysprd', 'idthirdpartysprd');
SELECT pg_temp.vesk_columns('thirdpartysprd', ARRAY[
    'idthirdparty integer NOT NULL',
    'idsprd integer NOT NULL'
]);

-- ---------------------------------------------------------------------------
-- Imports

SELECT pg_temp.vesk_table('imports', 'idimport');
SELECT pg_temp.vesk_columns('imports', ARRAY[
    'dt timestamp DEFAULT now()',
    'itype varchar(10)',
    'isubtype varchar(10)',
    'nomfic varchar(200)',
    'fullfilename varchar(512)',
    'libelle varchar(100)',
    'notes text',
    'montant double precision',
    'montantdevise double precision',
    'rightsdate date',
    'periode integer',
    'idthirdparty integer',
    'tabname varchar(200)',
    'filtername varchar(200)',
    'lockeddate timestamp',
    'unimportdate timestamp',
    'matchesok boolean'
]);

SELECT pg_temp.vesk_table('bulkdata', 'idbulkdata');
SELECT pg_temp.vesk_columns('bulkdata', ARRAY[
    'idimport integer',
    'rownumber integer',
    'data text'
]);

-- ---------------------------------------------------------------------------
-- Works

SELECT pg_temp.vesk_table('oeu', 'idoeu', 'oeu_idoeu_seq');
SELECT pg_temp.vesk_columns('oeu', ARRAY[
    'titrelong varchar(100)',
    'cocv varchar(40)',
    'codecocv varchar(20)',
    'soustitre varchar(50)',
    'soustitre3 varchar(100)',
    'idsociete integer',
    'interprete varchar(50)',
    'nomauteurs varchar(50)',
    'territoire varchar(255)',
    'cotage varchar(30)',
    'iswc varchar(25)',
    'iswc_obsolete varchar(25)',
    'duree time',
    'duree_text varchar(6)',
    'datedepotsacem timestamp',
    'idimport integer',
    'contrattiredufilm varchar(60)',
    'fromalbum varchar(100)',
    'protectedfrommassoadchanges boolean DEFAULT false',
    'ismusiclibrary boolean DEFAULT false',
    'donotexport boolean DEFAULT false',
    'partagedepcommephono boolean DEFAULT false',
    'alreadyregistered boolean',
    'domainepublic boolean',
    'formatdejafabrique boolean',
    'contratfragmentation boolean',
    'idlanguage integer',
    'depotsacem text',
    'observations text',
    'lyrics text',
    'notes_soused text',
    'contratcondpartmemo text',
    'genre varchar(15)',
    'genreinstru varchar(16)',
    'datecontrat timestamp',
    'datefincontrat timestamp',
    'datedernierdeczeroformat timestamp',
    'datederniereventeformat timestamp',
    'datecrea timestamp',
    'datepremiercontrat date',
    'date_premiereexploitation date',
    'contratarrangeurdetail varchar(40)',
    'contratdroitsetranger double precision',
    'sheetrateforcreators double precision',
    'fraisengages double precision',
    'reversexcept double precision',
    'lieu_premiereexploitation varchar(100)',
    'authorsfromrights varchar(100)',
    'dp_titre varchar(100)',
    'dp_auteur varchar(100)',
    'reprole1 varchar(3)',
    'reprole2 varchar(3)',
    'reprole3 varchar(3)',
    'repnom1 varchar(40)',
    'repnom2 varchar(40)',
    'repnom3 varchar(40)',
    'repipi1 varchar(11)',
    'repipi2 varchar(11)',
    'repipi3 varchar(11)',
    'numexporthrf2 integer',
    'causerejet varchar(200)',
    'natsacem varchar(3)',
    'idthirdparty integer',
    'notesdecompte varchar(250)',
    'infosdecl1 varchar(80)',
    'infosdecl2 varchar(80)',
    'benefcontrat varchar(30)',
    'compte integer',
    'formatstock integer',
    'contratcoedsoused integer',
    'contratarrangeur integer',
    'contratcoedlicences integer',
    'idcontrat integer',
    'contratgeneral varchar(15)',
    'catalogue varchar(30)',
    'souscatalogue varchar(30)',
    'contratcondpart1 varchar(80)',
    'contratcondpart2 varchar(80)',
    'tags varchar(200)',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);

SELECT pg_temp.vesk_table('codesoeuvres', 'idcodeoeuvre', 'codesoeuvres_id_seq');
SELECT pg_temp.vesk_columns('codesoeuvres', ARRAY[
    'idoeu integer',
    'codetype varchar(10)',
    'ismain boolean DEFAULT false',
    'code varchar(40)',
    'idthirdparty integer',
    'titre varchar(100)',
    'auteur varchar(50)',
    'albumref varchar(30)',
    'albumtitle varchar(80)',
    'numpiste integer',
    'duree integer',
    'anneefix integer',
    'label varchar(50)',
    'interprete varchar(80)',
    'releasedate date',
    'idimport integer',
    'codetempo varchar(20)',
    'signature varchar(10)',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);
-- A work carries a code of a type once; an "internal" code once per payer
-- (each payer numbers its own), a title-and-authors correspondence (its code
-- empty) once per payer and title and authors. The rule was once the same
-- code of a type per work whatever the payer: every row stored under it
-- keeps its place under this one, which only tells more rows apart.
ALTER TABLE codesoeuvres DROP CONSTRAINT IF EXISTS codesoeuvres_idoeu_codetype_code_key;
CREATE UNIQUE INDEX IF NOT EXISTS codesoeuvres_correspondence_key ON codesoeuvres (
    idoeu, codetype, code,
    (CASE WHEN codetype IN ('internal', 'T+A') THEN COALESCE(idthirdparty, -1) ELSE -1 END),
    (CASE WHEN codetype = 'T+A' THEN COALESCE(titre, '') ELSE '' END),
    (CASE WHEN codetype = 'T+A' THEN COALESCE(auteur, '') ELSE '' END));
CREATE INDEX IF NOT EXISTS codesoeuvres_code_idx ON codesoeuvres (code);

SELECT pg_temp.vesk_table('subtitles', 'idsubtitle', 'subtitles_idsubtitle_seq');
SELECT pg_temp.vesk_columns('subtitles', ARRAY[
    'title varchar(200)',
    'idoeu integer NOT NULL'
]);

SELECT pg_temp.vesk_table('tags', 'idtag', 'tags_idtag_seq');
SELECT pg_temp.vesk_columns('tags', ARRAY[
    'name varchar(100)',
    'objecttype varchar(1) DEFAULT ''W''',
    'color integer',
    'tagtype varchar(50)'
]);

SELECT pg_temp.vesk_table('groupes', 'idgroupe', 'groupes_id_seq');
SELECT pg_temp.vesk_columns('groupes', ARRAY[
    'nom varchar(250)',
    'idtypegroupe integer DEFAULT 1',
    'codecomptable1 varchar(50)',
    'tags varchar(250)',
    'idcontrat integer',
    'dynamiccondition varchar(250)',
    'istemporary boolean DEFAULT false',
    'idimport integer',
    'av_titreoriginal varchar(200)',
    'av_titrelocal varchar(200)',
    'av_producteur varchar(100)',
    'av_realisateur varchar(100)',
    'av_interpretes varchar(100)',
    'av_dateedition date',
    'av_anneeproduction integer',
    'av_dureefilm integer',
    'av_dureemusique integer',
    'av_notes text',
    'av_genre varchar(30)',
    'av_metrage integer',
    'av_episodetitle varchar(200)',
    'av_episodenumber integer',
    'rec_albumtitle varchar(200)',
    'rec_label varchar(50)',
    'rec_performer varchar(200)',
    'rec_albumref varchar(30)',
    'rec_upc varchar(15)',
    'rec_scpp_genre integer',
    'rec_isrcprefix varchar(4)',
    'rec_date_record date',
    'rec_date_release date',
    'songbook_pctrevers double precision',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);

SELECT pg_temp.vesk_table('oegroupes', 'idoegroupe', 'oegroupes_id_seq');
SELECT pg_temp.vesk_columns('oegroupes', ARRAY[
    'idgroupe integer NOT NULL',
    'idoeu integer NOT NULL'
]);
SELECT pg_temp.vesk_constraint('oegroupes', 'oegroupes_idgroupe_idoeu_key', 'UNIQUE (idgroupe, idoeu)');
CREATE INDEX IF NOT EXISTS oegroupes_idoeu_idx ON oegroupes (idoeu);

SELECT pg_temp.vesk_table('taglinks', 'idtaglink', 'taglinks_idtaglink_seq');
SELECT pg_temp.vesk_columns('taglinks', ARRAY[
    'idtag integer NOT NULL',
    'idoeu integer',
    'idgroupe integer',
    'idright integer'
]);
CREATE INDEX IF NOT EXISTS taglinks_idtag_idx ON taglinks (idtag);
-- Removing a royalty line, a work or a group removes its tags: each side
-- found by its own key.
CREATE INDEX IF NOT EXISTS taglinks_idright_idx ON taglinks (idright) WHERE idright IS NOT NULL;
CREATE INDEX IF NOT EXISTS taglinks_idoeu_idx ON taglinks (idoeu) WHERE idoeu IS NOT NULL;
CREATE INDEX IF NOT EXISTS taglinks_idgroupe_idx ON taglinks (idgroupe) WHERE idgroupe IS NOT NULL;

SELECT pg_temp.vesk_table('importdetails', 'idimportdetail');
SELECT pg_temp.vesk_columns('importdetails', ARRAY[
    'idoeu integer',
    'idimport integer',
    'idthirdparty integer',
    'ackcode varchar(2)',
    'message varchar(200)',
    'detaildate date',
    'code varchar(100)'
]);

SELECT pg_temp.vesk_table('exports', 'idexport');
SELECT pg_temp.vesk_columns('exports', ARRAY[
    'idoeu integer',
    'dateexport timestamp DEFAULT now()',
    'nomfichier varchar(200)',
    'format varchar(200)',
    'observations varchar(200)',
    'canonicalname varchar(200)',
    'userdescription varchar(200)',
    'valide boolean DEFAULT true',
    'idthirdparty integer'
]);

SELECT pg_temp.vesk_table('exports_oeuvres', 'idexportoeuvre');
SELECT pg_temp.vesk_columns('exports_oeuvres', ARRAY[
    'idexport integer NOT NULL',
    'idoeu integer NOT NULL'
]);
CREATE INDEX IF NOT EXISTS exports_oeuvres_idexport_idx ON exports_oeuvres (idexport);

SELECT pg_temp.vesk_table('hrfexports', 'numexport');
SELECT pg_temp.vesk_columns('hrfexports', ARRAY[
    'dateexport timestamp DEFAULT now()',
    'observations text'
]);

-- Details of a work whose columns other modules own; kept per work.
SELECT pg_temp.vesk_table('autorisations', 'idautorisation');
SELECT pg_temp.vesk_columns('autorisations', ARRAY['idoeu integer']);
SELECT pg_temp.vesk_table('formats', 'idformat');
SELECT pg_temp.vesk_columns('formats', ARRAY['idoeu integer']);
SELECT pg_temp.vesk_table('soused', 'idsoused');
SELECT pg_temp.vesk_columns('soused', ARRAY['idoeu integer']);

SELECT pg_temp.vesk_table('recueils', 'id_recueil');
SELECT pg_temp.vesk_columns('recueils', ARRAY[
    'nom varchar(200)',
    'pctrevers double precision',
    'nbo integer'
]);

SELECT pg_temp.vesk_table('roeu', 'idroeu');
SELECT pg_temp.vesk_columns('roeu', ARRAY[
    'id_recueil integer',
    'idoeu integer'
]);

SELECT pg_temp.vesk_table('exploitations_pubs', 'id_exploit_pub');
SELECT pg_temp.vesk_columns('exploitations_pubs', ARRAY[
    'idoeu integer',
    'editeur varchar(40)',
    'titrespot varchar(40)',
    'titrecampagne varchar(40)',
    'agence varchar(40)',
    'periode varchar(40)',
    'media varchar(40)',
    'territoires varchar(100)',
    'dateautorisation date',
    'duree integer',
    'montant double precision',
    'codesfilms varchar(200)',
    'codesarpp varchar(200)',
    'notes text',
    'cocv varchar(10)',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);

-- Discs and films
SELECT pg_temp.vesk_table('disques', 'id_disque');
SELECT pg_temp.vesk_columns('disques', ARRAY[
    'refprefixe varchar(10)',
    'refsuffixe varchar(8)',
    'nom varchar(50)',
    'artiste varchar(40)',
    'typedesupport varchar(20)',
    'isrc varchar(12)',
    'codedisquesacem varchar(8)',
    'ean varchar(13)',
    'nomprod varchar(40)',
    'marque varchar(40)'
]);

SELECT pg_temp.vesk_table('doeu', 'iddoeu');
SELECT pg_temp.vesk_columns('doeu', ARRAY[
    'id_disque integer',
    'idoeu integer',
    'nboccurences integer',
    'refprefixe varchar(10)',
    'refsuffixe varchar(8)',
    'cocv varchar(10)'
]);

SELECT pg_temp.vesk_table('films', 'idfilm');
SELECT pg_temp.vesk_columns('films', ARRAY[
    'codefilm varchar(15)',
    'titre varchar(30)',
    'marqueur1 varchar(30)',
    'isan varchar(16)',
    'genre varchar(2)',
    'categorie varchar(1)',
    'nomprod varchar(40)',
    'anneeprod varchar(4)',
    'nomreal varchar(40)',
    'interprete varchar(40)',
    'paysorigine varchar(3)',
    'titreoriginal varchar(60)',
    'titrelocal varchar(60)',
    'titreoriginalepis varchar(60)',
    'titrelocalepis varchar(60)',
    'numprodepis varchar(15)',
    'numsocepis varchar(15)',
    'dureetotale varchar(6)',
    'dureemusique varchar(6)',
    'dureemusiqueprot varchar(6)',
    'dureeoeuvre varchar(6)',
    'version varchar(3)'
]);

SELECT pg_temp.vesk_table('foeu', 'idfoeu');
SELECT pg_temp.vesk_columns('foeu', ARRAY[
    'idfilm integer',
    'idoeu integer',
    'codefilm varchar(15)'
]);

SELECT pg_temp.vesk_table('groupesdisques', 'id_groupesdisques');
SELECT pg_temp.vesk_columns('groupesdisques', ARRAY[
    'nom varchar(60)',
    'interprete varchar(60)',
    'label varchar(50)',
    'reference varchar(50)',
    'datesortie varchar(50)',
    'annee integer',
    'typesupport varchar(10)',
    'categorie varchar(30)',
    'notes text',
    'oeuvres text'
]);

SELECT pg_temp.vesk_table('groupesdisqueslink', 'id_groupesdisqueslink');
SELECT pg_temp.vesk_columns('groupesdisqueslink', ARRAY[
    'id_groupesdisques integer NOT NULL',
    'id_disque integer NOT NULL'
]);
SELECT pg_temp.vesk_constraint('groupesdisqueslink', 'groupesdisqueslink_group_disc_key', 'UNIQUE (id_groupesdisques, id_disque)');

SELECT pg_temp.vesk_table('groupesdisquessuivi', 'id_groupesdisquessuivi');
SELECT pg_temp.vesk_columns('groupesdisquessuivi', ARRAY[
    'id_groupesdisques integer NOT NULL',
    'datesuivi date',
    'type integer',
    'issecret boolean DEFAULT false',
    'titre varchar(80)',
    'notes text'
]);

SELECT pg_temp.vesk_table('exploitations_cine_films', 'id_exploit_cine_film');
SELECT pg_temp.vesk_columns('exploitations_cine_films', ARRAY[
    'titre varchar(80)',
    'producteur varchar(40)',
    'realisateur varchar(40)',
    'datesortie date',
    'genre varchar(10)',
    'duree varchar(40)',
    'codefilmsacem varchar(10)',
    'nbentrees integer',
    'support varchar(10)',
    'notes text'
]);

SELECT pg_temp.vesk_table('exploitations_cine_autorisations', 'id_exploit_cine_autorisation');
SELECT pg_temp.vesk_columns('exploitations_cine_autorisations', ARRAY[
    'id_exploit_cine_film integer',
    'dateautorisation date',
    'societe varchar(40)',
    'territoires varchar(200)',
    'dureeexploitation varchar(20)',
    'nbentrees integer',
    'notes text',
    'listepassages text'
]);

SELECT pg_temp.vesk_table('exploitations_cine_oeuvres', 'id_exploit_cine_oeuvre');
SELECT pg_temp.vesk_columns('exploitations_cine_oeuvres', ARRAY[
    'id_exploit_cine_film integer',
    'idoeu integer',
    'cocv text'
]);

-- ---------------------------------------------------------------------------
-- Rights holders

SELECT pg_temp.vesk_table('ad', 'idad', 'ad_id_seq');
SELECT pg_temp.vesk_columns('ad', ARRAY[
    'nom varchar(100)',
    'codecle varchar(10)',
    'codeipi varchar(20)',
    'coad varchar(20)',
    'codecae varchar(20)',
    'isgroupead boolean DEFAULT false',
    'societede varchar(30)',
    'societedr varchar(30)',
    'isheritier boolean DEFAULT false',
    'bm_isinvoiceable boolean DEFAULT false',
    'bm_vatrate double precision',
    'bm_codecomptable bigint',
    'idclient integer',
    'issociete boolean DEFAULT false',
    'decede boolean DEFAULT false',
    'enanglais boolean DEFAULT false',
    'controlled boolean DEFAULT false',
    'isunknown boolean DEFAULT false',
    'ismajor boolean DEFAULT false',
    'gereparvesk boolean DEFAULT false',
    'idimport integer',
    'pseudo varchar(100)',
    'firstname varchar(60)',
    'lastname varchar(60)',
    'externalname varchar(60)',
    'adresse text',
    'adr1 varchar(100)',
    'adr2 varchar(100)',
    'adr3 varchar(100)',
    'adr4 varchar(100)',
    'tel1 varchar(30)',
    'fax1 varchar(30)',
    'email varchar(200)',
    'destinatairepostal varchar(100)',
    'numsecu varchar(15)',
    'numtvaintracomm varchar(40)',
    'codeinterne varchar(30)',
    'iban varchar(34)',
    'bic varchar(11)',
    'anneenaissance integer',
    'anneedeces integer',
    'idterritoire integer',
    'legaldescription text',
    'notes text',
    'decvoirdetail boolean DEFAULT true',
    'decvoirresume boolean DEFAULT false',
    'decvoirtotrub boolean DEFAULT false',
    'decvoirtottype boolean DEFAULT false',
    'calculatestatements boolean DEFAULT true',
    'stmt_compactmode boolean DEFAULT false',
    'hidepctreceived boolean DEFAULT false',
    'hidesummaryforgroups boolean DEFAULT false',
    'showcollectedinsummaries boolean DEFAULT false',
    'hidestatementdetail boolean DEFAULT false',
    'ispayable boolean DEFAULT true',
    'stmt_alwaysshowmastertotals boolean DEFAULT false',
    'stmt_noautomessages boolean DEFAULT false',
    'etranger boolean DEFAULT false',
    'stmt_showfrenchvat boolean DEFAULT true',
    'stmt_dispenseretenuetva boolean DEFAULT false',
    'stmt_dispenseprecompteagessa boolean DEFAULT false',
    'cachersynthese boolean DEFAULT false',
    'periodicitedecomptes integer',
    'forcedecomptesoc integer',
    'stmt_idsociete_forced integer',
    'idadapayer integer',
    'messagedecompte text',
    'libelledecompte varchar(255)',
    'retenuesource double precision',
    'retenuesourcedep double precision',
    'retenuesourcedrm double precision',
    'specialsplit integer DEFAULT 0',
    'nepaspayer boolean',
    'preference text',
    'trimestre integer',
    'nationalite text',
    'societe text',
    'alias text',
    'prochainversement date',
    'prochainecessioncreance date',
    'ptotalverse double precision',
    'ptotalpercu double precision',
    'ptotalrembsacem double precision',
    'dernierdecomptetraite date',
    'idthirdparty integer',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);

SELECT pg_temp.vesk_table('codesad', 'idcodead', 'codesad_id_seq');
SELECT pg_temp.vesk_columns('codesad', ARRAY[
    'idad integer NOT NULL',
    'codetype varchar(10)',
    'code varchar(20)',
    'idthirdparty integer',
    'ismain boolean DEFAULT false',
    'idimport integer'
]);
CREATE INDEX IF NOT EXISTS codesad_idad_idx ON codesad (idad);

SELECT pg_temp.vesk_table('oad', 'idoad');
SELECT pg_temp.vesk_columns('oad', ARRAY[
    'codecle varchar(10)',
    'cocv varchar(40)'
]);

SELECT pg_temp.vesk_table('groupesadlink', 'id_groupesadlink');
SELECT pg_temp.vesk_columns('groupesadlink', ARRAY[
    'idadgroupe integer NOT NULL',
    'idadmembre integer NOT NULL',
    'idcontrat integer'
]);
SELECT pg_temp.vesk_constraint('groupesadlink', 'groupesadlink_idadgroupe_idadmembre_key', 'UNIQUE (idadgroupe, idadmembre)');

SELECT pg_temp.vesk_table('deceasedadlinks', 'iddeceasedlink', 'deceasedadlinks_iddeceasedlink_seq');
SELECT pg_temp.vesk_columns('deceasedadlinks', ARRAY[
    'idaddeceased integer NOT NULL',
    'idadalive integer NOT NULL',
    'share double precision',
    'is_heir boolean DEFAULT true'
]);

SELECT pg_temp.vesk_table('creditsex', 'id_creditex', 'creditsex_id_creditex_seq');
SELECT pg_temp.vesk_columns('creditsex', ARRAY[
    'datecredit date',
    'montant double precision',
    'libelle varchar(200)',
    'idad integer',
    'idsociete integer',
    'isnet boolean DEFAULT false'
]);

SELECT pg_temp.vesk_table('payments', 'idpayment', 'payments_idpayment_seq');
SELECT pg_temp.vesk_columns('payments', ARRAY[
    'idad integer NOT NULL',
    'idsociete integer NOT NULL',
    'paymentdate date',
    'description varchar(200)',
    'amount double precision NOT NULL',
    'dateinperiod date NOT NULL'
]);

SELECT pg_temp.vesk_table('soldes', 'idsolde', 'comptes_id_seq');
SELECT pg_temp.vesk_columns('soldes', ARRAY[
    'idsociete integer',
    'idad integer',
    'oldbalance double precision',
    'date_closingperiod date',
    'soldenet double precision',
    'date_calculation timestamp',
    'date_onstatement date',
    'date_min date',
    'date_max date',
    'statementsubtitle varchar(60)',
    'newbalance double precision',
    'amountrights double precision',
    'amountrights_master double precision',
    'amountcreditsex double precision',
    'uc_gross numeric(18,4)',
    'uc_grossmaster numeric(18,4)',
    'uc_net numeric(18,4)',
    'emailsent timestamp',
    'notes text',
    'statementnumber varchar(30)',
    'laststatementnet double precision',
    'postponed_gross_master double precision',
    'grossamountearnedexternally double precision'
]);
-- One closing per holder, company and period end: a closing made again
-- replaces the earlier one. Two closings run at once could store two rows of
-- one period in earlier versions; of such rows the last written (the highest
-- idsolde) is kept, the others are removed before the key is added.
DO $d$ BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conrelid = 'public.soldes'::regclass
                   AND conname = 'soldes_idad_idsociete_date_closingperiod_key') THEN
        DELETE FROM soldes s USING soldes t
        WHERE t.idad = s.idad AND t.idsociete = s.idsociete AND t.date_closingperiod = s.date_closingperiod
          AND t.idsolde > s.idsolde;
    END IF;
END $d$;
SELECT pg_temp.vesk_constraint('soldes', 'soldes_idad_idsociete_date_closingperiod_key',
                               'UNIQUE (idad, idsociete, date_closingperiod)');

SELECT pg_temp.vesk_table('reglements', 'idreglement');
SELECT pg_temp.vesk_columns('reglements', ARRAY['idad integer']);

-- ---------------------------------------------------------------------------
-- Contracts and general agreements

SELECT pg_temp.vesk_table('contrats', 'idcontrat', 'contrats_idcontrat_seq');
SELECT pg_temp.vesk_columns('contrats', ARRAY[
    'libelle varchar(100)',
    'codezp varchar(40)',
    'idtypecontrat integer NOT NULL DEFAULT 1',
    'territoire varchar(255)',
    'idcountrygroup integer',
    'datedebut date',
    'datefin date',
    'etage integer NOT NULL DEFAULT 1',
    'idsociete integer',
    'idadgest integer',
    'notes text',
    'collectacmechshares boolean DEFAULT false',
    'preferredforusa boolean DEFAULT false',
    'alsoglobal boolean DEFAULT false',
    'codeclegest varchar(10)',
    'nivdec integer',
    'isactive boolean DEFAULT true',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);

SELECT pg_temp.vesk_table('ctract', 'idctract', 'ctract_idctract_seq');
SELECT pg_temp.vesk_columns('ctract', ARRAY[
    'idcontrat integer NOT NULL',
    'isassignor boolean NOT NULL DEFAULT false',
    'idad integer',
    'idclient integer',
    'copubshare double precision',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);

SELECT pg_temp.vesk_table('ctractorspros', 'idctractorpro');
SELECT pg_temp.vesk_columns('ctractorspros', ARRAY[
    'idcontrat integer NOT NULL',
    'idsprd integer NOT NULL',
    'include boolean DEFAULT true'
]);

SELECT pg_temp.vesk_table('ctractspec', 'idctractspec', 'ctractspec_idctractspec_seq');
SELECT pg_temp.vesk_columns('ctractspec', ARRAY[
    'idcontrat integer NOT NULL',
    'idad integer NOT NULL'
]);

SELECT pg_temp.vesk_table('extcg', 'idcg', 'extcg_idcg_seq');
SELECT pg_temp.vesk_columns('extcg', ARRAY[
    'code varchar(20)',
    'datedebut date',
    'datedefin date',
    'isactive boolean DEFAULT true',
    'cwr_agreementtype varchar(2) DEFAULT ''PG''',
    'idsprd integer NOT NULL',
    'idadcedant integer',
    'idadcessionnaire integer',
    'codeced varchar(15)',
    'nomced varchar(40)',
    'codecess varchar(15)',
    'nomcess varchar(40)',
    'datedeb varchar(8)',
    'datefin varchar(8)',
    'shareperf double precision',
    'sharemech double precision',
    'idcountrygroup integer',
    'cancollectcamechshare boolean DEFAULT true',
    'ratioperf double precision DEFAULT 100.0',
    'ratiomech double precision DEFAULT 100.0',
    'ratiosync double precision DEFAULT 100.0'
]);

-- ---------------------------------------------------------------------------
-- Share chains and royalty rates

SELECT pg_temp.vesk_table('copyrightad', 'idcopyright', 'copyrightad_id_seq');
SELECT pg_temp.vesk_columns('copyrightad', ARRAY[
    'idoeu integer NOT NULL',
    'idad integer',
    'role varchar(3)',
    'lettrage varchar(2)',
    'iscontrolled boolean DEFAULT false',
    'iscoedmanager boolean DEFAULT false',
    'perfowned double precision DEFAULT 0',
    'mechowned double precision DEFAULT 0',
    'syncowned double precision DEFAULT 0',
    'perfcoll double precision DEFAULT 0',
    'mechcoll double precision DEFAULT 0',
    'synccoll double precision DEFAULT 0',
    'qpdepsacem double precision DEFAULT 0',
    'qpdrmsacem double precision DEFAULT 0',
    'qpphonosacem double precision DEFAULT 0',
    'qpspecialsplitrate double precision DEFAULT 0',
    'idcg integer',
    'tisn integer',
    'idthirdparty integer',
    'idterritoire integer',
    'droitsreserves boolean',
    'avanceinitiale double precision',
    'ediacompteauteur boolean',
    'parent integer',
    'tmpmatchparent varchar(50)',
    'idimport integer',
    'licences_lettrage varchar(1)',
    'soused_lettrage varchar(1)',
    'licences_gerecoed boolean DEFAULT false',
    'soused_gerecoed boolean DEFAULT false',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);
CREATE INDEX IF NOT EXISTS copyrightad_idoeu_idx ON copyrightad (idoeu);
CREATE INDEX IF NOT EXISTS copyrightad_idad_idx ON copyrightad (idad);

SELECT pg_temp.vesk_table('dynconditions', 'iddyncondition', 'dynconditions_iddyncondition_seq');
SELECT pg_temp.vesk_columns('dynconditions', ARRAY[
    'name varchar(200) NOT NULL DEFAULT ''''',
    'tablename varchar(200) DEFAULT ''rights''',
    'primarykey varchar(200) DEFAULT ''idright'''
]);

SELECT pg_temp.vesk_table('dyncondfields', 'iddyncondfield', 'dyncondfields_iddyncondfield_seq');
SELECT pg_temp.vesk_columns('dyncondfields', ARRAY[
    'iddyncondition integer NOT NULL',
    'fieldname text',
    'condop text',
    'value1 text',
    'value2 text',
    'nullvalue text',
    'jointotable text',
    'jointofield text',
    'joinfield text'
]);

SELECT pg_temp.vesk_table('royaltiesad', 'idroyalty', 'royaltiesad_id_seq');
SELECT pg_temp.vesk_columns('royaltiesad', ARRAY[
    'idoeu integer',
    'idcontrat integer',
    'idad integer',
    'qpdep double precision',
    'qpdrm double precision',
    'qpphono double precision',
    'qpdivers double precision',
    'qpetranger double precision',
    'qppartitions double precision',
    'qprecueils double precision',
    'qplicences double precision',
    'qpetdep double precision',
    'qpetdrm double precision',
    'qpetphono double precision',
    'qpetdivers double precision',
    'qpetpartitions double precision',
    'qpetrecueils double precision',
    'qpetlicences double precision',
    'qpautre1 double precision',
    'qpautre2 double precision',
    'qpautre3 double precision',
    'qpautre4 double precision',
    'qpautre5 double precision',
    'qpmaster double precision',
    'qpvoisins double precision',
    'baseredevance double precision DEFAULT 100',
    'controllingsoc integer',
    'copyrightratesforsplit integer',
    'iddyncondition integer',
    'negatecondition boolean DEFAULT false',
    'idstyle integer',
    'idthirdparty integer',
    'adorigine varchar(9)',
    'adapayer varchar(9)',
    'paysorigine integer',
    'tauxmin double precision',
    'tauxmax double precision',
    'condition_pays_dd varchar(40)',
    'idimport integer',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_adorigine_check', $c$CHECK (adorigine ~ '^[0-9]{9}$')$c$);
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_adapayer_check', $c$CHECK (adapayer ~ '^[0-9]{9}$')$c$);
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_copyrightratesforsplit_check', 'CHECK (copyrightratesforsplit BETWEEN 1 AND 10)');
CREATE INDEX IF NOT EXISTS royaltiesad_idoeu_idx ON royaltiesad (idoeu);
CREATE INDEX IF NOT EXISTS royaltiesad_idcontrat_idx ON royaltiesad (idcontrat);

-- ---------------------------------------------------------------------------
-- Royalty lines

SELECT pg_temp.vesk_table('rights', 'idright');
SELECT pg_temp.vesk_columns('rights', ARRAY[
    'idimport integer',
    'idoeu integer',
    'idtypeofright integer',
    'idcodeoeuvre integer',
    'id_recueil integer',
    'idterritoire integer',
    'idgroupe integer',
    'idbmdoc integer',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER',
    'date_paid date',
    'date_origin date',
    'typeofrights_text varchar(60)',
    'amountgenerated double precision',
    'amountcollected double precision',
    'amountpaid double precision',
    'amountpaidincurrency double precision',
    'sharecollected double precision',
    'sharepaid double precision',
    'tisn integer',
    'source varchar(200)',
    'qty integer',
    'currency varchar(4)',
    'country_text varchar(40)',
    'songbookname varchar(40)',
    'notes varchar(80)',
    'accountname varchar(100)',
    'accountcode varchar(30)',
    'accountpaidname varchar(100)',
    'accountpaidcode varchar(30)',
    'title varchar(200)',
    'authors varchar(200)',
    'recordref varchar(50)',
    'filmtitle varchar(200)',
    'episodetitle varchar(200)',
    'concertdate date',
    'concerthall varchar(200)',
    'tourname varchar(200)',
    'code varchar(50)',
    'codetype varchar(10)',
    'code2 varchar(40)',
    'codetype2 varchar(10)',
    'code3 varchar(40)',
    'codetype3 varchar(10)',
    'linenumber integer',
    'tabname varchar(100)',
    'debuginfo varchar(50)',
    'tmpzoneid varchar(200)',
    'sacem_cocv varchar(12)',
    'sacem_numrepart integer',
    'sacem_repartorigine integer',
    'sacem_indicatifordre varchar(2)',
    'sacem_coderubrique varchar(4)',
    'sacem_typerepart integer',
    'sacem_titrefilm varchar(25)',
    'sacem_codecompo varchar(9)',
    'sacem_adapayer varchar(9)',
    'sacem_adorigine varchar(9)',
    'sacem_nomadorigine varchar(25)',
    'sacem_rubnom varchar(30)',
    'sacem_rubabr varchar(5)',
    'sacem_rubdedr varchar(1)',
    'sacem_rubcolfeuillet varchar(1)',
    'sacem_rubcontrcentr varchar(1)',
    'sacem_rubcodetab varchar(3)',
    'sacem_rubcodesstab varchar(3)',
    'sacem_rubrsrvsacem varchar(9)',
    'sacem_paysorigine integer',
    'sacem_depqpadapayer double precision',
    'sacem_drmqpadapayer double precision',
    'sacem_felix_famille varchar(10)',
    'sacem_felix_typeutil varchar(10)',
    'sacem_felix_codeutil varchar(10)',
    'sacem_felix_origedit varchar(2)',
    'sacem_distributioncategory integer',
    'sacem_societedrm varchar(3)',
    'sacem_producteur varchar(3)',
    'sacem_marque varchar(3)',
    'sacem_pays varchar(2)',
    'sacem_licence double precision',
    'sacem_refprefixe varchar(10)',
    'sacem_refsuffixe varchar(8)',
    'sacem_genre varchar(3)',
    'sacem_ef varchar(1)',
    'sacem_perception integer',
    'sacem_isremboursement boolean',
    'sacem_periode varchar(3)',
    'sacem_groupead varchar(2)',
    'sacem_iscentralisation boolean',
    'sacem_iswc varchar(11)',
    'sacem_creator1_role varchar(3)',
    'sacem_creator1_name varchar(40)',
    'sacem_creator1_ipi varchar(11)',
    'sacem_creator2_role varchar(3)',
    'sacem_creator2_name varchar(40)',
    'sacem_creator2_ipi varchar(11)',
    'sacem_creator3_role varchar(3)',
    'sacem_creator3_name varchar(40)',
    'sacem_creator3_ipi varchar(11)',
    'sacem_disque_isrc varchar(12)',
    'sacem_disque_codedisque varchar(8)',
    'sacem_disque_codebarreean varchar(13)',
    'sacem_disque_nomproducteurdisque varchar(40)',
    'sacem_disque_libellemarque varchar(40)',
    'sacem_disque_titredisque varchar(50)',
    'sacem_av_isan varchar(16)',
    'sacem_av_genreoeuvre varchar(3)',
    'sacem_av_categorieoeuvre varchar(1)',
    'sacem_av_nomproducteur varchar(40)',
    'sacem_av_anneeprod varchar(4)',
    'sacem_av_nomrealisateur varchar(40)',
    'sacem_av_interprete varchar(40)',
    'sacem_av_paysorigine varchar(3)',
    'sacem_av_titreoriginal varchar(60)',
    'sacem_av_titrelocal varchar(60)',
    'sacem_av_titreoriginalepisode varchar(60)',
    'sacem_av_titrelocalepisode varchar(60)',
    'sacem_av_numeroproducteurepisode varchar(15)',
    'sacem_av_numerosocieteepisode varchar(15)',
    'sacem_av_dureetotaleoeuvre varchar(6)',
    'sacem_av_dureetotalemusique varchar(6)',
    'sacem_av_dureetotalemusiqueprotegee varchar(6)',
    'sacem_av_dureeoeuvre varchar(6)',
    'sacem_av_version varchar(3)',
    'sacem_av_codefilmsacem varchar(12)',
    'familyofrights_text varchar(60)',
    'idfamilyofrights integer',
    'sacem_issample boolean',
    'idthirdparty integer',
    'idtag integer',
    'date_paid_initial date',
    'songbook_text varchar(150)',
    'sacem_tor_role varchar(3)',
    'sacem_tauxfrais double precision',
    'sacem_montantfrais double precision',
    'sacem_libelleoffregroupee varchar(10)',
    'sacem_libelleoffrecommerciale varchar(80)',
    'sacem_offrereferenceechezdiffuseur varchar(12)',
    'sacem_offregratuite boolean',
    'sacem_raisonsocialeutilisateur varchar(50)',
    'sacem_paysfiscal integer',
    'sacem_cdemandat varchar(20)',
    'sacem_distributioncategoryorigine integer',
    'sacem_diffuseurorigine varchar(30)',
    'sacem_nombrepoint double precision',
    'sacem_codegenrevalorisation integer',
    'sacem_genrediffusion varchar(3)',
    'sacem_dureediffusion varchar(10)',
    'sacem_codeoeuvreexterne varchar(50)',
    'sacem_numerosaison integer',
    'sacem_numeroepisode integer',
    'sacem_pubid varchar(28)',
    'sacem_marqueproduitpublicitaire varchar(50)',
    'sacem_nomproduitpublicitaire varchar(50)',
    'sacem_identifiantcnc varchar(25)',
    'sacem_parmusicalelitteraire varchar(1)',
    'sacem_ide12produit varchar(12)',
    'sacem_ide12composant varchar(12)',
    'sacem_genrecomposant varchar(3)',
    'sacem_codecontrat varchar(10)',
    'sacem_libellecontrat varchar(60)',
    'sacem_naturecontrat varchar(10)',
    'sacem_typecontrat varchar(10)',
    'sacem_titreproduit varchar(60)',
    'sacem_numerodemandeautorisation varchar(12)',
    'sacem_datedemandeautorisation date',
    'sacem_concertdate2 date',
    'sacem_concertcodepostal varchar(5)',
    'sacem_concertville varchar(5)',
    'sacem_numeroprogrammetype varchar(12)',
    'sacem_genreprogrammetype varchar(2)',
    'sacem_numeroprogrammeeliza varchar(12)',
    'sacem_sallesmac boolean',
    'sacem_titreseance varchar(30)',
    'sacem_nominterpretseance varchar(30)',
    'sacem_cdetypeprogramme varchar(10)',
    'sacem_motifprogramme varchar(10)',
    'sacem_typerepart_v5 varchar(1)',
    'sacem_rubrique4car varchar(6)',
    'label varchar(50)',
    'recordtitle varchar(80)',
    'usage varchar(40)',
    'sacem_codefilm varchar(12)',
    'worg varchar(1)',
    'hub varchar(50)',
    'sacem_numerodaffaire varchar(10)',
    'paysorigine integer',
    'producteur varchar(3)',
    'devise varchar(4)'
]);
CREATE INDEX IF NOT EXISTS rights_idoeu_idx ON rights (idoeu);
CREATE INDEX IF NOT EXISTS rights_idimport_idx ON rights (idimport);
-- A quarter's statements read the lines paid in the quarter.
CREATE INDEX IF NOT EXISTS rights_date_paid_idx ON rights (date_paid);

-- Matching tables of the royalty import (one row per payer and text).
SELECT pg_temp.vesk_table('corresptypesdroits', 'idcorresptypesdroits');
SELECT pg_temp.vesk_columns('corresptypesdroits', ARRAY[
    'idthirdparty integer',
    'libelle varchar(200)',
    'idtypevesk integer',
    'token varchar(200)'
]);
SELECT pg_temp.vesk_table('correspfamilies', 'idcorrespfamily');
SELECT pg_temp.vesk_columns('correspfamilies', ARRAY[
    'idthirdparty integer',
    'familyofrights_text varchar(200)',
    'idfamilyofrights integer'
]);
SELECT pg_temp.vesk_table('corresppays', 'idcorresppays');
SELECT pg_temp.vesk_columns('corresppays', ARRAY[
    'idthirdparty integer',
    'libellepays varchar(200)',
    'idterritoire integer'
]);
SELECT pg_temp.vesk_table('codes', 'idcode');
SELECT pg_temp.vesk_columns('codes', ARRAY[
    'codetype varchar(10)',
    'idthirdparty integer',
    'title varchar(200)',
    'idgroupe integer'
]);

-- Distributions of the society, as received (never audited).
SELECT pg_temp.vesk_table('repartdg', 'idrepartdg');
SELECT pg_temp.vesk_columns('repartdg', ARRAY[
    'idimport integer',
    'cocv varchar(12)',
    'titreoeuvre varchar(100)',
    'codead varchar(9)',
    'adorigine varchar(9)',
    'numrepart integer',
    'repartorigine integer',
    'typerepart integer',
    'rubrique varchar(4)',
    'rubnom varchar(50)',
    'indicatifordre varchar(2)',
    'codefilm varchar(12)',
    'titrefilm varchar(25)',
    'felix_famille varchar(10)',
    'montantdep double precision',
    'montantdrm double precision'
]);
SELECT pg_temp.vesk_table('repartphono', 'idrepartphono');
SELECT pg_temp.vesk_columns('repartphono', ARRAY[
    'idimport integer',
    'cocv varchar(12)',
    'adapayer varchar(9)',
    'refprefixe varchar(10)',
    'refsuffixe varchar(8)',
    'qte integer',
    'montant double precision',
    'numrepart integer',
    'repartorigine integer',
    'typerepart integer',
    'rubrique varchar(4)',
    'rubnom varchar(50)'
]);
SELECT pg_temp.vesk_table('droitsdirects', 'iddroitdirect');
SELECT pg_temp.vesk_columns('droitsdirects', ARRAY['idimport integer']);

-- Work tables of the statement computation (never audited).
SELECT pg_temp.vesk_table('zdroits', 'idzdroits');
SELECT pg_temp.vesk_columns('zdroits', ARRAY[
    'idright integer',
    'idoeu integer',
    'idimport integer',
    'montant numeric',
    'devise varchar(4)',
    'typedroits integer',
    'date_paid date',
    'date_paid_initial date',
    'accountcode varchar(30)',
    'accountpaidcode varchar(30)',
    'idterritoire integer',
    'qte integer',
    'idfamilyofrights integer',
    'qprecue double precision',
    'provenance varchar(200)',
    'filmtitle varchar(200)',
    'episodetitle varchar(200)',
    'refalbum varchar(50)',
    'idthirdparty integer',
    'libelle1 varchar(200)',
    'libelle2 varchar(200)',
    'dateorigine date'
]);
-- One row per share of an amount. Nothing looks a share up by its number
-- and every computation writes the whole table anew: it keeps no index.
SELECT pg_temp.vesk_plain('zquoteparts', NULL);
CREATE SEQUENCE IF NOT EXISTS zquoteparts_idzquotepart_seq;
SELECT pg_temp.vesk_columns('zquoteparts', ARRAY[
    'idzquotepart integer NOT NULL DEFAULT nextval(''zquoteparts_idzquotepart_seq''::regclass)',
    'idzdroits integer',
    'idoeu integer',
    'idad integer',
    'idsoc integer',
    'selectedqp numeric',
    'baseredevance numeric',
    'idroy integer',
    'comesfrom text',
    'poids2 double precision'
]);
-- What the work tables hold is made again by the next computation: they
-- stay out of the write-ahead log (a crash of the server empties them).
ALTER SEQUENCE zquoteparts_idzquotepart_seq OWNED BY zquoteparts.idzquotepart;
ALTER TABLE zquoteparts DROP CONSTRAINT IF EXISTS zquoteparts_pkey;
ALTER TABLE zdroits SET UNLOGGED;
ALTER TABLE zquoteparts SET UNLOGGED;
-- The statements read the shares of one holder at a time.
CREATE INDEX IF NOT EXISTS zquoteparts_idad_idx ON zquoteparts (idad);
-- The computation the work tables hold: its number (never given twice), when
-- and by whom it was made. Written by each computation; an estimate carries
-- the number it was read with, and producing or closing its statements is
-- refused once another computation has replaced it. Unlogged like the work
-- tables: a crash of the server that empties them forgets it too.
CREATE SEQUENCE IF NOT EXISTS stmt_computation_seq;
SELECT pg_temp.vesk_plain('stmt_computation', NULL);
SELECT pg_temp.vesk_columns('stmt_computation', ARRAY[
    'computation bigint NOT NULL',
    'computedat timestamp',
    'computedby text'
]);
ALTER TABLE stmt_computation SET UNLOGGED;

-- Rules of the statement computation that the publisher may adjust (read by
-- calculedecomptes and calculate_net, decomptes-vesk.sql; the upgrade puts
-- in the rows a new database starts with).
-- How specific each condition of a royalty rate is: a rate row weighs 1
-- plus the weight of each condition it carries; on a royalty line, only the
-- rate rows of the greatest weight count.
SELECT pg_temp.vesk_plain('stmt_conditionweights', 'condition', 'varchar(20)');
SELECT pg_temp.vesk_columns('stmt_conditionweights', ARRAY[
    'weight integer NOT NULL DEFAULT 0',
    'libelle varchar(100)'
]);
-- SACEM sections of private copying, left out when the computation is asked
-- to ignore private copying (compared without their leading zeros).
SELECT pg_temp.vesk_plain('stmt_privatecopyrubrics', 'rubrique', 'varchar(6)');
SELECT pg_temp.vesk_columns('stmt_privatecopyrubrics', ARRAY['libelle varchar(100)']);
-- Which deductions and taxes the net amount of a statement applies, by kind
-- of rights holder (natural person, heir, company, foreign holder, deceased
-- holder); the rates themselves are those of config.
SELECT pg_temp.vesk_plain('stmt_netrules', 'deduction', 'varchar(20)');
SELECT pg_temp.vesk_columns('stmt_netrules', ARRAY[
    'libelle varchar(100)',
    'forperson boolean NOT NULL DEFAULT false',
    'forheir boolean NOT NULL DEFAULT false',
    'forcompany boolean NOT NULL DEFAULT false',
    'forforeigner boolean NOT NULL DEFAULT false',
    'fordeceased boolean NOT NULL DEFAULT false'
]);

-- ---------------------------------------------------------------------------
-- Quotes and invoices

SELECT pg_temp.vesk_table('bmactivities', 'idbmactivity');
SELECT pg_temp.vesk_columns('bmactivities', ARRAY[
    'description varchar(100)',
    'doctitle varchar(200)',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);

SELECT pg_temp.vesk_table('bmactproperties', 'idbmactproperty');
SELECT pg_temp.vesk_columns('bmactproperties', ARRAY[
    'idbmactivity integer',
    'description varchar(100)',
    'listname varchar(40)',
    'sortorder integer',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);

SELECT pg_temp.vesk_table('bmacttemplates', 'idbmacttemplate');
SELECT pg_temp.vesk_columns('bmacttemplates', ARRAY[
    'idbmactivity integer',
    'iddocumenttemplate integer',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);

SELECT pg_temp.vesk_table('bmdocs', 'idbmdoc');
SELECT pg_temp.vesk_columns('bmdocs', ARRAY[
    'doctype varchar(1) NOT NULL DEFAULT ''D''',
    'number varchar(40)',
    'uniqueseq integer',
    'ordernumber varchar(30)',
    'title varchar(200)',
    'attributes text',
    'datedoc date',
    'datedue date',
    'datepaid date',
    'amountgross double precision',
    'amountvat double precision',
    'amountit double precision',
    'amountpaid double precision',
    'vatrate double precision',
    'currency varchar(3)',
    'currency_rate double precision',
    'idad integer',
    'idsociete integer NOT NULL',
    'idbmactivity integer',
    'idbmdocparent integer',
    'hideworks boolean DEFAULT false',
    'generaterights boolean DEFAULT true',
    'oldclientname varchar(100)',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);
SELECT pg_temp.vesk_constraint('bmdocs', 'bmdocs_doctype_check', $c$CHECK (doctype IN ('D', 'F'))$c$);
SELECT pg_temp.vesk_constraint('bmdocs', 'bmdocs_number_key', 'UNIQUE (idsociete, doctype, number)');

SELECT pg_temp.vesk_table('bmdocitem', 'idbmdocitem');
SELECT pg_temp.vesk_columns('bmdocitem', ARRAY[
    'idbmdoc integer NOT NULL',
    'idoeu integer',
    'duration integer',
    'unitprice double precision',
    'units integer',
    'price double precision',
    'oldsongref varchar(200)',
    'idcodeoeuvre integer',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);
SELECT pg_temp.vesk_constraint('bmdocitem', 'bmdocitem_idbmdoc_idoeu_key', 'UNIQUE (idbmdoc, idoeu)');

SELECT pg_temp.vesk_table('bmdocspayments', 'idbmdocspayment');
SELECT pg_temp.vesk_columns('bmdocspayments', ARRAY[
    'idbmdoc integer NOT NULL',
    'datepaid date',
    'description varchar(100)',
    'amount double precision',
    'created timestamp DEFAULT now()',
    'creator text DEFAULT SESSION_USER'
]);

-- ---------------------------------------------------------------------------
-- List templates

SELECT pg_temp.vesk_table('listtemplates', 'idlisttemplate', 'listtemplates_idlisttemplate_seq');
SELECT pg_temp.vesk_columns('listtemplates', ARRAY[
    'name varchar(50)',
    'maintable varchar(100)',
    'virtualtablename varchar(100)'
]);

SELECT pg_temp.vesk_table('ltfields', 'idltfield');
SELECT pg_temp.vesk_columns('ltfields', ARRAY[
    'idlisttemplate integer NOT NULL',
    'fieldname varchar(100)'
]);

-- ---------------------------------------------------------------------------
-- Foreign keys. Detail rows that mean nothing without their parent go with
-- it (CASCADE); a reference whose loss would silently drop business data
-- (share chains, rates on works, money, invoices) stops the delete
-- (RESTRICT); royalty lines only lose their match (SET NULL).

SELECT pg_temp.vesk_constraint('codesoeuvres', 'codesoeuvres_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('subtitles', 'subtitles_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('copyrightad', 'copyrightad_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('copyrightad', 'copyrightad_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_idcontrat_fkey', 'FOREIGN KEY (idcontrat) REFERENCES contrats (idcontrat) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_iddyncondition_fkey', 'FOREIGN KEY (iddyncondition) REFERENCES dynconditions (iddyncondition) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('oegroupes', 'oegroupes_idgroupe_fkey', 'FOREIGN KEY (idgroupe) REFERENCES groupes (idgroupe) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('oegroupes', 'oegroupes_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('taglinks', 'taglinks_idtag_fkey', 'FOREIGN KEY (idtag) REFERENCES tags (idtag) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('taglinks', 'taglinks_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('taglinks', 'taglinks_idgroupe_fkey', 'FOREIGN KEY (idgroupe) REFERENCES groupes (idgroupe) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('taglinks', 'taglinks_idright_fkey', 'FOREIGN KEY (idright) REFERENCES rights (idright) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('importdetails', 'importdetails_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('exports_oeuvres', 'exports_oeuvres_idexport_fkey', 'FOREIGN KEY (idexport) REFERENCES exports (idexport) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('exports_oeuvres', 'exports_oeuvres_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('doeu', 'doeu_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('doeu', 'doeu_id_disque_fkey', 'FOREIGN KEY (id_disque) REFERENCES disques (id_disque) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('foeu', 'foeu_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('foeu', 'foeu_idfilm_fkey', 'FOREIGN KEY (idfilm) REFERENCES films (idfilm) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('exploitations_pubs', 'exploitations_pubs_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('exploitations_cine_oeuvres', 'exploitations_cine_oeuvres_film_fkey', 'FOREIGN KEY (id_exploit_cine_film) REFERENCES exploitations_cine_films (id_exploit_cine_film) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('exploitations_cine_autorisations', 'exploitations_cine_autorisations_film_fkey', 'FOREIGN KEY (id_exploit_cine_film) REFERENCES exploitations_cine_films (id_exploit_cine_film) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('rights', 'rights_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE SET NULL');
SELECT pg_temp.vesk_constraint('bmdocitem', 'bmdocitem_idbmdoc_fkey', 'FOREIGN KEY (idbmdoc) REFERENCES bmdocs (idbmdoc) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('bmdocitem', 'bmdocitem_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('bmdocspayments', 'bmdocspayments_idbmdoc_fkey', 'FOREIGN KEY (idbmdoc) REFERENCES bmdocs (idbmdoc) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('bmdocs', 'bmdocs_idsociete_fkey', 'FOREIGN KEY (idsociete) REFERENCES societes (idsociete) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('codesad', 'codesad_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('groupesadlink', 'groupesadlink_idadgroupe_fkey', 'FOREIGN KEY (idadgroupe) REFERENCES ad (idad) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('groupesadlink', 'groupesadlink_idadmembre_fkey', 'FOREIGN KEY (idadmembre) REFERENCES ad (idad) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('deceasedadlinks', 'deceasedadlinks_idaddeceased_fkey', 'FOREIGN KEY (idaddeceased) REFERENCES ad (idad) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('deceasedadlinks', 'deceasedadlinks_idadalive_fkey', 'FOREIGN KEY (idadalive) REFERENCES ad (idad) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('creditsex', 'creditsex_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('payments', 'payments_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('soldes', 'soldes_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('ctract', 'ctract_idcontrat_fkey', 'FOREIGN KEY (idcontrat) REFERENCES contrats (idcontrat) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('ctract', 'ctract_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('ctractorspros', 'ctractorspros_idcontrat_fkey', 'FOREIGN KEY (idcontrat) REFERENCES contrats (idcontrat) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('ctractspec', 'ctractspec_idcontrat_fkey', 'FOREIGN KEY (idcontrat) REFERENCES contrats (idcontrat) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('ltfields', 'ltfields_idlisttemplate_fkey', 'FOREIGN KEY (idlisttemplate) REFERENCES listtemplates (idlisttemplate) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('dyncondfields', 'dyncondfields_iddyncondition_fkey', 'FOREIGN KEY (iddyncondition) REFERENCES dynconditions (iddyncondition) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('tisningroups', 'tisningroups_idcountrygroup_fkey', 'FOREIGN KEY (idcountrygroup) REFERENCES countrygroups (idcountrygroup) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('thirdpartysprd', 'thirdpartysprd_idthirdparty_fkey', 'FOREIGN KEY (idthirdparty) REFERENCES thirdparty (idthirdparty) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('groupesdisqueslink', 'groupesdisqueslink_group_fkey', 'FOREIGN KEY (id_groupesdisques) REFERENCES groupesdisques (id_groupesdisques) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('groupesdisqueslink', 'groupesdisqueslink_disc_fkey', 'FOREIGN KEY (id_disque) REFERENCES disques (id_disque) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('groupesdisquessuivi', 'groupesdisquessuivi_group_fkey', 'FOREIGN KEY (id_groupesdisques) REFERENCES groupesdisques (id_groupesdisques) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('bmactproperties', 'bmactproperties_idbmactivity_fkey', 'FOREIGN KEY (idbmactivity) REFERENCES bmactivities (idbmactivity) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('bmacttemplates', 'bmacttemplates_idbmactivity_fkey', 'FOREIGN KEY (idbmactivity) REFERENCES bmactivities (idbmactivity) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('rubsdugroupe', 'rubsdugroupe_idgrouperub_fkey', 'FOREIGN KEY (idgrouperub) REFERENCES groupesrubriques (idgrouperub) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('listitems', 'listitems_listname_fkey', 'FOREIGN KEY (listname) REFERENCES lists (listname) ON DELETE CASCADE ON UPDATE CASCADE');
