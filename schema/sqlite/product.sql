-- Product database for SQLite: the nine tables of the application, columns in the order that the
-- import's INSERTs without column lists rely on. Booleans are SMALLINT 0/1; date-times DATETIME.

CREATE TABLE project (
  proj_id INTEGER,
  proj_name VARCHAR(255),
  start_date DATETIME,
  finish_date DATETIME,
  subject VARCHAR(255),
  version INTEGER,
  cost DOUBLE,
  cost_units VARCHAR(255),
  duration INTEGER,
  duration_units VARCHAR(255),
  actual_start DATETIME,
  actual_finish DATETIME,
  actual_cost DOUBLE,
  percent_complete INTEGER,
  created_on DATETIME,
  created_by INTEGER,
  status SMALLINT,
  template SMALLINT,
  cal_id INTEGER,
  PRIMARY KEY (proj_id)
);

CREATE TABLE task (
  proj_id INTEGER,
  task_id INTEGER,
  task_name VARCHAR(255),
  start_date DATETIME,
  finish_date DATETIME,
  cost DOUBLE,
  duration INTEGER,
  duration_units VARCHAR(255),
  actual_start DATETIME,
  actual_finish DATETIME,
  actual_cost DOUBLE,
  created_on DATETIME,
  notes VARCHAR(255),
  percent_complete INTEGER,
  priority VARCHAR(255),
  parent_id INTEGER,
  constraint_type VARCHAR(255),
  constraint_date DATETIME,
  task_level INTEGER,
  PRIMARY KEY (proj_id, task_id)
);

CREATE TABLE resource (
  res_id INTEGER,
  res_name VARCHAR(255),
  password VARCHAR(255),
  res_type_id INTEGER,
  desig_id INTEGER,
  dept_id INTEGER,
  rate DOUBLE,
  overtime_rate DOUBLE,
  rate_units VARCHAR(255),
  available_from DATETIME,
  available_to DATETIME,
  email VARCHAR(255),
  skills VARCHAR(255),
  create_project SMALLINT,
  createpermit SMALLINT,
  level_id INTEGER,
  PRIMARY KEY (res_id)
);
CREATE INDEX resource_name ON resource (res_name);

CREATE TABLE assignment (
  proj_id INTEGER,
  task_id INTEGER,
  res_id INTEGER,
  percent_assigned INTEGER,
  start_date DATETIME,
  finish_date DATETIME,
  actual_start DATETIME,
  actual_finish DATETIME,
  confirmed_flag SMALLINT,
  mail_flag SMALLINT,
  assign_flag SMALLINT,
  assignment_date DATETIME,
  assignedres_id INTEGER
);
CREATE INDEX assignment_task ON assignment (proj_id, task_id);

CREATE TABLE task_link (
  proj_id INTEGER,
  task_id INTEGER,
  pred_id INTEGER,
  pred_type VARCHAR(255),
  time_lag INTEGER,
  succ_id INTEGER
);
CREATE INDEX task_link_project ON task_link (proj_id);

CREATE TABLE calendar (
  cal_id INTEGER,
  cal_name VARCHAR(255),
  shift INTEGER,
  PRIMARY KEY (cal_id)
);
CREATE INDEX calendar_name ON calendar (cal_name);

CREATE TABLE calendar_holidays (
  cal_id INTEGER,
  day INTEGER,
  date DATETIME,
  from_date DATETIME,
  to_date DATETIME,
  working SMALLINT,
  notes INTEGER
);
CREATE INDEX calendar_holidays_cal ON calendar_holidays (cal_id);

CREATE TABLE calendar_work (
  cal_id INTEGER,
  day INTEGER,
  working SMALLINT,
  first_start DATETIME,
  first_finish DATETIME,
  second_start DATETIME,
  second_finish DATETIME,
  third_start DATETIME,
  third_finish DATETIME
);
CREATE INDEX calendar_work_cal ON calendar_work (cal_id);

CREATE TABLE progress (
  proj_id INTEGER,
  task_id INTEGER,
  res_id INTEGER,
  date DATETIME,
  percent_complete INTEGER,
  no_hours_worked INTEGER,
  remarks VARCHAR(255)
);
CREATE INDEX progress_task ON progress (proj_id, task_id);
